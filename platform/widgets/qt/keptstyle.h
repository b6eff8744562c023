#pragma once

#include <QProxyStyle>
#include <map>
#include <mutex>
#include <utility>

// The application's style as it is, keeping each icon it finds for the run. The style
// looks a standard icon up in the icon theme every time it is asked (each file dialog
// asks for a dozen as it is made, each error box for one), and Qt keeps no note of an
// icon the theme lacks: with many icon folders and no icon cache, each such look-up
// tries them all again. The file dialogs' icons of file types are kept here as well, so
// that each is looked up once in a run, whichever dialog asks.
class KeptIconsStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // QIcon::fromTheme(name, fallback), the theme asked once per name; from any thread.
    QIcon ThemeIcon(const QString& name, const QIcon& fallback) const;

    // The application's, or null when another style was set.
    static const KeptIconsStyle* Current();

private:
    mutable std::map<std::pair<StandardPixmap, Qt::LayoutDirection>, QIcon> standard_;
    mutable std::mutex themeMutex_;          // the dialogs' listing thread asks too
    mutable std::map<QString, QIcon> theme_; // a null icon: the theme has none
};
