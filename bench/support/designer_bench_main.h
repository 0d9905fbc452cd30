#pragma once
// The start of a designer benchmark program: the allocator set as the program sets it, an
// offscreen application with the fixed metrics and test mode the tests use, the picture library
// and the designer's classes, registered as the program registers them (`registerMore` adds the
// printers' when a benchmark prints). The benchmarks run, then `beforeQuitting` ends what they
// kept open while the application lives.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <functional>

#include "designer/window/tickets.h"
#include "platform/gui/application.h"
#include "platform/gui/test_seam.h"
#include "platform/imaging/vistrel.h"
#include "platform/runtime/heap.h"
#include "shell/app.h"

inline int runDesignerBenchmarks(int argc, char** argv, const std::function<void()>& registerMore = {},
                                 const std::function<void()>& beforeQuitting = {}) {
  platform::keepHeap();
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  platform::gui::applyFixedMetrics();
  platform::gui::test::setTestMode(true);
  platform::imaging::loadVistrel();
  REGISTERCLASSES();
  REGISTERTICKETS();
  if (registerMore) registerMore();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (beforeQuitting) beforeQuitting();
  return 0;
}
