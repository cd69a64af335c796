#pragma once

#include "core/report_tally.h"

#include <QImage>

namespace dravnik::app {

// The report's charts as pictures, drawn by Qt Charts off screen. They need
// a QApplication and its thread. scale: device pixels per point, for a
// picture that stays sharp on paper.
QImage categoryChart(const core::ReportFigures& figures, double scale);
QImage hourChart(const core::ReportFigures& figures, double scale);

// The caption of a category (index 0: none of the six), as the report names it.
QString categoryCaption(int category);

} // namespace dravnik::app
