/*
 * Runs callbacks under a guard or after a delay. TryAndCatch turns exceptions into a false result,
 * and WaitToDo hands the callback to a tween timer.
 */
#include "common/Utility.h"

#include "engine/Application.h"
#include "engine/Log.h"

namespace TOVAMI::Utils {

bool Utility::TryAndCatch(const std::function<void()>& tryToDo,
                          const std::function<void(const std::exception&)>& catchToDo) {
    if (!tryToDo) return true;
    try {
        tryToDo();
        return true;
    } catch (const std::exception& failure) {
        // Without a handler the failure shows only in the false result; nothing is logged.
        if (catchToDo) {
            try {
                catchToDo(failure);
            } catch (...) {
                Engine::Log::Error("Failed To Catch Error!\n" + ExceptionMessage(std::current_exception()));
            }
        }
    } catch (...) {
        if (catchToDo) {
            // The handler takes a std::exception, so something like `throw 42` reaches it as
            // "unknown error".
            const std::runtime_error failure("unknown error");
            try {
                catchToDo(failure);
            } catch (...) {
                Engine::Log::Error("Failed To Catch Error!\n" + ExceptionMessage(std::current_exception()));
            }
        }
    }
    return false;
}

Engine::Tween Utility::WaitToDo(float waitTime, std::function<void()> act) {
    // Current() throws when no application is running.
    return Engine::Application::Current().GetTweens().Timer(waitTime).OnComplete([act = std::move(act)] {
        if (act) act();
    });
}

}  // namespace TOVAMI::Utils
