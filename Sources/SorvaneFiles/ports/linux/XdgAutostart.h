#pragma once
// Opening at login through an XDG autostart entry: "<desktop id>.desktop" in
// $XDG_CONFIG_HOME/autostart (else ~/.config/autostart) that starts this program. Only
// an installed program registers; one run from a build folder would start a build that
// may be gone by the next login.

#include "ports/LoginItem.h"

namespace sorv::app {

class AppIdentity;

class XdgAutostart : public LoginItem {
  public:
    /// `program` is the executable's absolute path.
    XdgAutostart(const AppIdentity& identity, QString program);

    bool isEnabled() const override;
    std::optional<QString> setEnabled(bool enabled) override;

    /// Whether the entry at `path` starts the program at login: it exists, and neither
    /// "Hidden=true" nor "X-GNOME-Autostart-enabled=false" switches it off.
    static bool isEnabledEntry(const QString& path);
    /// The entry's file.
    QString entryPath() const;
    /// The entry's "Exec=" value for a program path: quoted and escaped by the desktop
    /// entry rules, so that no character of the path is read as a field code, a quote or
    /// an escape.
    static QString execValue(const QString& program);

  private:
    const AppIdentity& m_identity;
    QString m_program;
};

} // namespace sorv::app
