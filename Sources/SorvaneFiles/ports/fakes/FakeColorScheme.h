#pragma once
// A colour-scheme source a test switches by hand.

#include "ports/ColorScheme.h"

namespace sorv::app {

class FakeColorScheme : public ColorSchemeSource {
  public:
    std::optional<ColorScheme> preferred() const override { return scheme; }
    void set(std::optional<ColorScheme> value) {
        scheme = value;
        emit changed();
    }

    std::optional<ColorScheme> scheme;
};

} // namespace sorv::app
