// The syntax definitions of program sources that the editors read: the
// KSyntaxHighlighting file is well-formed XML of that format, and it and the
// Vim file know every instruction and directive the assembler knows.

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

#include "core/records.h"

using namespace tavik;

namespace {

// TAVIK_SOURCE_DIR must be a macro holding a string literal, since it is joined to the slash at
// compile time.
QString SourceFile(const QString& relative) { return QStringLiteral(TAVIK_SOURCE_DIR "/") + relative; }

QSet<QString> Instructions() {
  QSet<QString> names;
  // The length is passed along with the pointer, so the name needs no terminating null. Being a
  // set, the result compares equal whatever the order of the names.
  for (const TOpcode op : kAllOpcodes) names << QString::fromLatin1(OpcodeName(op).data(), OpcodeName(op).size());
  return names;
}

}  // namespace

class TEditorSyntaxTest : public QObject {
  Q_OBJECT

 private slots:
  void kSyntaxHighlightingDefinition() {
    QFile file(SourceFile("editors/tavik.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString root, extensions, list;
    QSet<QString> items, contexts, usedContexts, styles, usedStyles;
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      const QXmlStreamAttributes at = xml.attributes();
      // The root is still empty only at the first start element, so both values come from the
      // outermost one.
      if (root.isEmpty()) {
        root = xml.name().toString();
        extensions = at.value("extensions").toString();
      }
      if (xml.name() == u"list") list = at.value("name").toString();
      // Reading the text moves the reader on to the item's end tag; the attributes were copied
      // before that, so the checks below still see those of the start tag.
      if (xml.name() == u"item" && list == u"instructions") items << xml.readElementText().trimmed();
      if (xml.name() == u"context") contexts << at.value("name").toString();
      if (xml.name() == u"itemData") styles << at.value("name").toString();
      if (at.hasAttribute("attribute")) usedStyles << at.value("attribute").toString();
      // A value such as #stay or #pop is a move on the context stack, not the name of a context,
      // so it needs no definition.
      if (at.hasAttribute("context") && !at.value("context").startsWith(u'#'))
        usedContexts << at.value("context").toString();
    }
    // A syntax error also ends the loop, with the sets half filled, so it is reported before they
    // are compared.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString() + " at line " + QString::number(xml.lineNumber())));
    QCOMPARE(root, QStringLiteral("language"));
    QCOMPARE(extensions, QStringLiteral("*.tas"));
    QCOMPARE(items, Instructions());
    // Every rule leads to a context and a style that the file defines.
    QVERIFY2(contexts.contains(usedContexts), qPrintable(QStringList(usedContexts.values()).join(u',')));
    QVERIFY2(styles.contains(usedStyles), qPrintable(QStringList(usedStyles.values()).join(u',')));
  }

  void vimSyntaxFile() {
    QFile file(SourceFile("editors/vim/tavik.vim"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    const QRegularExpression keywords(QStringLiteral("^syn keyword tavikInstruction (.*)$"),
                                      QRegularExpression::MultilineOption);
    const QRegularExpressionMatch found = keywords.match(text);
    QVERIFY(found.hasMatch());
    // Only the first matching line is read, so the instructions must all stand on one line.
    // Doubled spaces give no empty name.
    const QStringList listed = found.captured(1).split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()), Instructions());
    QVERIFY(text.contains(QStringLiteral("\\.\\(name\\|raw\\)")));
  }
};

QTEST_MAIN(TEditorSyntaxTest)
#include "editor_syntax_qtest.moc"
