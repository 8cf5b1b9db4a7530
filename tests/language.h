#pragma once
// The window's texts in one language or the other, for a test's length.
#include <QCoreApplication>
#include <QTranslator>
#include <memory>

#include "view/texts.h"

namespace tavik::testing {

// The English texts, or none: the Russian ones.
inline std::unique_ptr<QTranslator> Language(const QString& Name) {
  return Name == "English" ? TranslatorFor(QLocale(QLocale::English, QLocale::UnitedStates)) : nullptr;
}

// Installs a translation for a test's length.
struct TInstalled {
  explicit TInstalled(QTranslator* T) : Translator(T) {
    if (Translator) QCoreApplication::installTranslator(Translator);
  }
  ~TInstalled() {
    if (Translator) QCoreApplication::removeTranslator(Translator);
  }
  TInstalled(const TInstalled&) = delete;
  TInstalled& operator=(const TInstalled&) = delete;
  QTranslator* Translator;
};

}  // namespace tavik::testing
