#include "common/Utility.h"

#include "engine/Log.h"

namespace TOVAMI::Utils {

std::string ExceptionMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

bool Utility::TryAndCatch(const std::function<void()>& tryToDo,
                          const std::function<void(const std::exception&)>& catchToDo) {
    if (!tryToDo) return true;
    try {
        tryToDo();
        return true;
    } catch (const std::exception& failure) {
        if (catchToDo) {
            try {
                catchToDo(failure);
            } catch (...) {
                Engine::Log::Error("Failed To Catch Error!\n" + ExceptionMessage(std::current_exception()));
            }
        }
    } catch (...) {
        if (catchToDo) {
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

}  // namespace TOVAMI::Utils
