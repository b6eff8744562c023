#include "keptstyle.h"

#include <QGuiApplication>
#include <QStyleOption>
#include <QWidget>

QIcon KeptIconsStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                   const QWidget* widget) const
{
    // Arrows point the other way right to left; nothing else in a standard icon depends
    // on the option or the widget.
    const Qt::LayoutDirection direction = option   ? option->direction
                                          : widget ? widget->layoutDirection()
                                                   : QGuiApplication::layoutDirection();
    const auto key = std::make_pair(icon, direction);
    if (const auto found = kept_.find(key); found != kept_.end())
        return found->second;
    return kept_.emplace(key, QProxyStyle::standardIcon(icon, option, widget)).first->second;
}
