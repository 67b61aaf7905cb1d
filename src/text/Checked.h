#pragma once

#include <QString>

#include <optional>
#include <utility>

// A value, or the reason there is none. The message is a complete sentence for the user.
template <typename T>
struct Checked
{
    std::optional<T> value;
    QString error;  // empty when value holds the result

    static Checked success(T v) { return {std::move(v), {}}; }
    static Checked failure(QString message) { return {std::nullopt, std::move(message)}; }

    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &operator*() const { return *value; }
    const T *operator->() const { return &*value; }
};
