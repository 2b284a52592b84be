#pragma once
// A login item in memory that fails when the test says so.

#include "ports/LoginItem.h"

namespace sorv::app {

class FakeLoginItem : public LoginItem {
  public:
    bool isEnabled() const override { return enabled; }
    std::optional<QString> setEnabled(bool on) override {
        if (failure) return failure;
        enabled = on;
        return std::nullopt;
    }

    bool enabled = false;
    std::optional<QString> failure;
};

} // namespace sorv::app
