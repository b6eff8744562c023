#include "keptstyle.h"

#include <QApplication>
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
    if (const auto found = standard_.find(key); found != standard_.end())
        return found->second;
    return standard_.emplace(key, QProxyStyle::standardIcon(icon, option, widget)).first->second;
}

QIcon KeptIconsStyle::ThemeIcon(const QString& name, const QIcon& fallback) const
{
    const std::lock_guard lock(themeMutex_);
    auto found = theme_.find(name);
    if (found == theme_.end()) {
        // As QIcon::fromTheme(name, fallback) tells a found icon.
        QIcon icon = QIcon::fromTheme(name);
        if (icon.availableSizes().isEmpty())
            icon = QIcon();
        found = theme_.emplace(name, icon).first;
    }
    return found->second.isNull() ? fallback : found->second;
}

const KeptIconsStyle* KeptIconsStyle::Current()
{
    return dynamic_cast<const KeptIconsStyle*>(QApplication::style());
}
