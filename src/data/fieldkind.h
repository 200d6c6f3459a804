#pragma once

#include <QString>

// The kinds of field a record set declares.
enum class TFieldKind { Integer, String, WideString, Memo, DateTime, Float, Boolean, Blob };

inline bool IsTextKind(TFieldKind kind)
{
    return kind == TFieldKind::String || kind == TFieldKind::WideString ||
           kind == TFieldKind::Memo || kind == TFieldKind::Blob;
}

// Width of a text field declared without one.
constexpr int DefaultTextWidth = 20;
