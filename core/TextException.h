#pragma once

#include <stdexcept>
#include <string>

// The system's own exception: carries a message text for the operator.
class TextException : public std::exception {
public:
    explicit TextException(std::string message) : mMessage(std::move(message)) {}

    const char* what() const noexcept override { return mMessage.c_str(); }
    const std::string& getMessage() const { return mMessage; }

private:
    std::string mMessage;
};
