#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace quorvale {

// The text of a settings file in the INI form that QSettings reads and writes, edited in place:
// a change rewrites only the value of its key, so everything else the file holds (other keys,
// other sections, comments) stays as it was, and QSettings reads the result as it would have
// written it. Keys are "name" or "section/name", as QSettings names them.
class PosIniDocument
{
public:
    // Absent when the text is not well formed (a section header without "]", a line that is
    // neither a key, a header nor a comment); such a text is neither read nor edited.
    static std::optional<PosIniDocument> parse(QByteArray text);

    // The value of the key when it is one text; absent when the key is not set, or holds a
    // list or a value of another type.
    std::optional<QString> text(const QString &key) const;
    // False, with the text left as it was, when the change cannot be made without changing what
    // QSettings reads for another key (a file someone else wrote, with a quote never closed).
    [[nodiscard]] bool setText(const QString &key, const QString &value);
    [[nodiscard]] bool remove(const QString &key);

    const QByteArray &bytes() const { return m_text; }

    // "/a//b/" becomes "a/b", as QSettings names keys; empty for a key without a name.
    static QString normalizedKey(const QString &key);

private:
    struct Entry {
        QString key;
        qsizetype start = 0;
        qsizetype end = 0;
        qsizetype valueStart = 0;
    };
    struct Section {
        QString prefix; // "" for keys without a section, else "name/"
        qsizetype insertAt = 0;
        bool hasHeader = false;
        bool hasEntries = false;
    };

    explicit PosIniDocument(QByteArray text) : m_text(std::move(text)) {}
    bool scan();
    void splice(qsizetype from, qsizetype to, const QByteArray &with);
    // Each key's value as written, the last one where a key is written twice.
    QHash<QString, QByteArray> rawValues() const;
    // Keeps the edit that turned `before` into the present text when the file now holds exactly
    // `expected`; otherwise puts `before` back.
    bool keepEditIf(QByteArray before, const QHash<QString, QByteArray> &expected);

    QByteArray m_text;
    QList<Entry> m_entries;
    QList<Section> m_sections;
};

} // namespace quorvale
