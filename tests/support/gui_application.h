#pragma once
// The one QGuiApplication of a test process, made when a test first needs fonts or images.

#include <QGuiApplication>

inline void withGuiApplication() {
  if (QGuiApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "admitron_test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
  }
}
