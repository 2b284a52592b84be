#pragma once
// The desktop's preferred colour scheme, as far as it says one. Main thread only.

#include <QObject>

#include <optional>

namespace sorv::app {

enum class ColorScheme { light, dark };

class ColorSchemeSource : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    /// The scheme the desktop prefers; absent while it has not answered or says nothing.
    virtual std::optional<ColorScheme> preferred() const = 0;

  signals:
    /// The preference changed, or its first answer arrived.
    void changed();
};

} // namespace sorv::app
