#pragma once
// Guarded execution, iteration helpers and the in-place sort used for chart lists.

#include <exception>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/Tween.h"

namespace TOVAMI::Utils {

namespace Detail {

// The sort's partition scheme, kept exactly: readers and chart preparation inherit its order of
// equal elements. `compare(a, b)` returns <0, 0 or >0.
template <class It, class Compare>
void FastSortRange(It first, std::ptrdiff_t left, std::ptrdiff_t right, Compare& compare) {
    while (left < right) {
        std::ptrdiff_t i = left;
        std::ptrdiff_t j = right;
        while (i < j) {
            while (j > i && !(compare(first[j], first[i]) < 0)) --j;
            std::iter_swap(first + i, first + j);
            while (i < j && !(compare(first[i], first[j]) > 0)) ++i;
            std::iter_swap(first + j, first + i);
        }
        // The two sides are independent: recurse into the smaller one and loop on the larger,
        // which keeps the result and bounds the stack depth by log n.
        if (i - left < right - i) {
            FastSortRange(first, left, i - 1, compare);
            left = i + 1;
        } else {
            FastSortRange(first, i + 1, right, compare);
            right = i - 1;
        }
    }
}

}  // namespace Detail

class Utility {
public:
    // Sorts in ascending order of `compare` (an int-returning three-way comparison). Not stable.
    template <class Range, class Compare>
    static Range& FastSort(Range& list, Compare compare) {
        const auto n = static_cast<std::ptrdiff_t>(std::size(list));
        if (n > 1) Detail::FastSortRange(std::begin(list), 0, n - 1, compare);
        return list;
    }

    // Sorts by the elements' own `CompareTo`, or by < and > for plain values.
    template <class Range>
    static Range& FastSort(Range& list) {
        return FastSort(list, [](const auto& a, const auto& b) -> int {
            if constexpr (requires { a.CompareTo(b); }) {
                return a.CompareTo(b);
            } else {
                return a < b ? -1 : (b < a ? 1 : 0);
            }
        });
    }

    // An absent list is returned unchanged.
    template <class T, class... Rest>
    static std::optional<std::vector<T>>& FastSort(std::optional<std::vector<T>>& list, Rest&&... compare) {
        if (list) FastSort(*list, std::forward<Rest>(compare)...);
        return list;
    }

    // Runs `tryToDo`; on an exception runs `catchToDo` with it. A failing handler is logged as
    // "Failed To Catch Error!\n" + its message. True only when the action succeeded (or is absent).
    static bool TryAndCatch(const std::function<void()>& tryToDo,
                            const std::function<void(const std::exception&)>& catchToDo = {});

    // Runs `act` after `waitTime` seconds of game time, timed by a tween of the current
    // application (a zero-length one for 0), which is returned so the caller can kill it.
    static Engine::Tween WaitToDo(float waitTime, std::function<void()> act);

    template <class Range, class Action>
    static void ForEach(Range&& range, Action&& action) {
        if constexpr (requires { static_cast<bool>(action); }) {
            if (!static_cast<bool>(action)) return;
        }
        for (auto&& element : range) {
            if constexpr (requires { action(element.first, element.second); }) {
                action(element.first, element.second);
            } else {
                action(element);
            }
        }
    }

    // The variant that passes the element's index too.
    template <class Range, class Action>
    static void ForEachIndexed(Range&& range, Action&& action) {
        if constexpr (requires { static_cast<bool>(action); }) {
            if (!static_cast<bool>(action)) return;
        }
        int index = 0;
        for (auto&& element : range) action(element, index++);
    }
};

using Engine::ExceptionMessage;

}  // namespace TOVAMI::Utils
