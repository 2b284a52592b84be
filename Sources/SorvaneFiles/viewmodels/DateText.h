#pragma once
// Dates as the settings window shows them: the locale's abbreviated date without a time
// ("Dec 1, 2026" in American English), in the local time zone.

#include "values/DateTime.h"

#include <QLocale>
#include <QString>

namespace sorv::app {

QString abbreviatedDate(const DateTime& date, const QLocale& locale = QLocale());

} // namespace sorv::app
