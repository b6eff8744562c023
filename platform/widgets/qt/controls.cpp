#include "controls.h"

#include "qtext.h"
#include "qtpeer.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace {

// The family where the machine has it, else its sans-serif face: looked up once per
// name, the answer kept as Qt's substitute for it. Left to Qt, a family the machine
// lacks was searched among fontconfig's fallbacks again for every style and script of
// the form's fonts.
QString InstalledFamily(const QString& family)
{
    if (const QString known = QFont::substitute(family); known != family)
        return known;
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        return family;
    QFont sansSerif(family);
    sansSerif.setStyleHint(QFont::SansSerif);
    const QString installed = QFontInfo(sansSerif).family();
    QFont::insertSubstitution(family, installed);
    return installed;
}

} // namespace

QFont ToQFont(const TFont& font)
{
    QFont result(InstalledFamily(FromAnsi(font.Name)));
    // A family the system lacks falls back to its sans-serif face at the same height.
    result.setStyleHint(QFont::SansSerif);
    result.setPixelSize(font.Height < 0 ? -font.Height : font.Height);
    result.setBold(font.Bold);
    result.setItalic(font.Italic);
    result.setUnderline(font.Underline);
    result.setStrikeOut(font.StrikeOut);
    return result;
}

void PeerDeleter::operator()(ControlPeer* peer) const
{
    delete peer;
}

void NamePeer(ControlPeer& peer, const SystemString& name)
{
    if (QWidget* widget = peer.Widget())
        widget->setObjectName(FromSystem(name));
}

void TControl::SetParent(TWinControl* parent)
{
    parent_ = parent;
    QWidget* widget = WidgetOf(this);
    widget->setParent(parent ? ClientWidgetOf(parent) : nullptr);
    widget->show();
    PlaceWidget();
}

void TControl::PlaceWidget()
{
    WidgetOf(this)->setGeometry(left_, top_, width_, height_);
    if (parent_)
        parent_->ChildBoundsChanged();
}

void TControl::SetFont(const TFont& font)
{
    WidgetOf(this)->setFont(ToQFont(font));
}

void TWinControl::SetFocus()
{
    WidgetOf(this)->setFocus(Qt::OtherFocusReason);
}
