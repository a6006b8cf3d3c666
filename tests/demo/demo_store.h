#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

namespace quorvale::test {

// The demo restaurant's day on disk: one SQLite file in the demo's data folder that holds the
// state of each area of the restaurant (orders, bills, shifts, print jobs, terminals ...) as one
// JSON document, so that a restart of the demo continues the same day. The folder and the file
// are their user's alone: the file holds the tokens the demo handed out.
class DemoStore
{
public:
    static constexpr const char *fileName = "demo-restaurant.sqlite";

    explicit DemoStore(QString folder);
    ~DemoStore();
    DemoStore(const DemoStore &) = delete;
    DemoStore &operator=(const DemoStore &) = delete;

    // Opens (or creates) the file and reads the saved day. False with a reason when the file
    // cannot be opened or holds something else than a demo day; the file is left as it is.
    bool open(QString *error);
    QString path() const;

    // The state of every area the day saved, by area; empty for a new day.
    const QHash<QString, QJsonObject> &saved() const { return m_saved; }

    // Writes the given areas in one transaction; false with a reason when it failed, in which
    // case the file keeps what it held before.
    bool save(const QHash<QString, QJsonObject> &areas, QString *error);

private:
    QString m_folder;
    QString m_connection;
    bool m_open = false;
    QHash<QString, QJsonObject> m_saved;
};

} // namespace quorvale::test
