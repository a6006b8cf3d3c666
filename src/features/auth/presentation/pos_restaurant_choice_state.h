#pragma once

#include "features/auth/application/pos_session_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

namespace quorvale {

// One restaurant as the store tiles and lists show it: {restaurantId, terminalId, name,
// terminalName, currency, detail, selected}. `terminalName` falls back to "login.pos_terminal";
// `detail` is "terminal · currency".
QVariantMap posRestaurantTile(const PosRestaurantAccess &access, bool selected,
                              const QString &langCode);

// The record's restaurant name, or the translated "Restaurant #id" without one.
QString posCurrentRestaurantTitle(const PosSessionState &state, const QString &langCode);
// The record's terminal name, or the translated "POS terminal" without one.
QString posCurrentTerminalName(const PosSessionState &state, const QString &langCode);

// The restaurant choice after a sign-in that granted several restaurants. The list is the
// session record's pending restaurants; the choice survives a new list that still holds the
// same restaurant, otherwise it moves to the new list's first.
class PosRestaurantSelectPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PosSessionController *session READ session WRITE setSession NOTIFY changed)
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool canEnter READ canEnter NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
public:
    explicit PosRestaurantSelectPanelState(QObject *parent = nullptr);

    PosSessionController *session() const { return m_session; }
    void setSession(PosSessionController *session);
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);

    const QList<PosRestaurantAccess> &accesses() const { return m_accesses; }
    const std::optional<PosRestaurantAccess> &selected() const { return m_selected; }
    QVariantList tiles() const;
    int selectedIndex() const;
    bool busy() const;
    QString error() const;
    bool canEnter() const { return !busy() && m_selected.has_value(); }
    bool canGoBack() const { return !busy(); }

    // A tap on a tile; tiles ignore taps while the session works.
    Q_INVOKABLE void select(int index);
    Q_INVOKABLE void enter();
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    void takeList();

    QPointer<PosSessionController> m_session;
    QString m_langCode = QStringLiteral("en");
    QList<PosRestaurantAccess> m_accesses;
    std::optional<PosRestaurantAccess> m_selected;
};

// The restaurant at the top of the sign-in panel: the saved bindings of this terminal to pick
// from when there are two or more, else a card with the current restaurant.
class PosSavedRestaurantPickerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PosSessionController *session READ session WRITE setSession NOTIFY changed)
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    Q_PROPERTY(bool usesDropDown READ usesDropDown NOTIFY changed)
    // {terminalId, title, subtitle} per saved binding, newest first.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY changed)
    Q_PROPERTY(QString cardSubtitle READ cardSubtitle NOTIFY changed)
public:
    explicit PosSavedRestaurantPickerState(QObject *parent = nullptr);

    PosSessionController *session() const { return m_session; }
    void setSession(PosSessionController *session);
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);

    bool usesDropDown() const { return saved().size() >= 2; }
    QVariantList items() const;
    int currentIndex() const;
    QString cardTitle() const;
    QString cardSubtitle() const;

    // Switches the binding to the chosen item unless it is the current one. The picker stays
    // usable while the session works.
    Q_INVOKABLE void choose(int index);

signals:
    void changed();

private:
    QList<PosRestaurantAccess> saved() const;

    QPointer<PosSessionController> m_session;
    QString m_langCode = QStringLiteral("en");
};

} // namespace quorvale
