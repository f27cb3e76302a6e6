#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <typeinfo>

namespace testing_support {

// Whether action throws an Exception (or a type derived from it) whose message is exactly
// message; a failure says what was thrown instead. Use as
//   EXPECT_TRUE(throwsWith<core::MathError>([&] { run(); }, "Floating point overflow"));
template <typename Exception, typename Action>
testing::AssertionResult throwsWith(Action &&action, const std::string &message)
{
    try {
        action();
    } catch (const Exception &error) {
        if (error.what() == message)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
                << "threw \"" << error.what() << "\", expected \"" << message << "\"";
    } catch (const std::exception &error) {
        return testing::AssertionFailure()
                << "threw " << typeid(error).name() << " \"" << error.what() << "\", expected "
                << typeid(Exception).name() << " \"" << message << "\"";
    }
    return testing::AssertionFailure() << "threw nothing, expected \"" << message << "\"";
}

} // namespace testing_support
