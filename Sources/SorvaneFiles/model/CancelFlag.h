#pragma once
// The stop switch shared between the interface and one background run: false when made,
// set once, never reset (a new run gets a new one). The switch itself (`CancelSwitch`) is
// what the run's thread asks; `CancelFlag` is its face in QML, which the run sheet's Stop
// and the duplicates screen set. The switch lives as long as the longest holder: the
// flag, or a task still asking it.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <mutex>

namespace sorv::app {

class CancelSwitch {
  public:
    void set() {
        std::lock_guard guard(m_lock);
        m_value = true;
    }
    bool isSet() const {
        std::lock_guard guard(m_lock);
        return m_value;
    }

  private:
    mutable std::mutex m_lock;
    bool m_value = false;
};

class CancelFlag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool value READ value NOTIFY valueChanged)

  public:
    explicit CancelFlag(QObject* parent = nullptr)
        : QObject(parent), m_switch(std::make_shared<CancelSwitch>()) {}

    bool value() const { return m_switch->isSet(); }
    Q_INVOKABLE void set() {
        if (m_switch->isSet()) return;
        m_switch->set();
        emit valueChanged();
    }
    /// The switch, for a task to keep.
    std::shared_ptr<CancelSwitch> shared() const { return m_switch; }
    /// The engine's cancel question for a task.
    std::function<bool()> question() const {
        return [s = m_switch] { return s->isSet(); };
    }

  signals:
    void valueChanged();

  private:
    std::shared_ptr<CancelSwitch> m_switch;
};

} // namespace sorv::app
