#pragma once
// Whether the desktop starts the app when the user logs in. Main thread only.

#include <QString>

#include <optional>

namespace sorv::app {

class LoginItem {
  public:
    virtual ~LoginItem() = default;
    virtual bool isEnabled() const = 0;
    /// Registers or unregisters the app; the sentence saying why it failed, or absent.
    [[nodiscard]] virtual std::optional<QString> setEnabled(bool enabled) = 0;
};

} // namespace sorv::app
