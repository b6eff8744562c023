#pragma once

#include <QProxyStyle>
#include <map>
#include <utility>

// The application's style as it is, keeping each standard icon once found. The style
// looks a standard icon up in the icon theme every time it is asked (each file dialog
// asks for a dozen as it is made, each error box for one), and Qt keeps no note of an
// icon the theme lacks: with many icon folders and no cache, each such look-up tries
// them all again.
class KeptIconsStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    mutable std::map<std::pair<StandardPixmap, Qt::LayoutDirection>, QIcon> kept_;
};
