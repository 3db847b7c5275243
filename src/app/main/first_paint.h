// Start-up measuring: a window's first paint reported on standard output, so that a benchmark
// can time a program from its start to its first picture on the screen.
#pragma once

class QWidget;

// When the environment variable TOVEX_REPORT_FIRST_PAINT is set, writes "first paint" and a
// newline to standard output once window has been painted for the first time.
void ReportFirstPaint(QWidget *window);
