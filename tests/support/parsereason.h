#pragma once

#include <QRegularExpression>
#include <QString>

// A refused resource's message as far as it is ours: the resource, "parse error at line L,
// column C: ", then "…" for the JSON library's reason, which its releases word otherwise.
// Any other message is returned whole.
inline QString WithoutParseReason(const QString& message)
{
    static const QRegularExpression ours(R"(^(.*: parse error at line \d+, column \d+: ).+$)",
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = ours.match(message);
    return match.hasMatch() ? match.captured(1) + "…" : message;
}
