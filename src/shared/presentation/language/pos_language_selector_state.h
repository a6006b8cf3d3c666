#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

namespace quorvale {

struct POSLanguageOption {
    QString code;
    QString shortLabel;
    QString name; // in the language itself
};

// The 26 languages of the menu in menu order. Five terminal languages (id, ms, fil, mi, vi) have
// texts but no entry.
const QList<POSLanguageOption> &posLanguageOptions();
// The entry shown as current for a language code: the normalised code's entry, else Spanish.
int posLanguageOptionIndex(const QString &code);

enum class POSLanguageSelectorVariant { onPrimary, surface };

// What the language button shows for a language code and a variant. It never changes the
// language itself: the view reports the chosen code to its owner.
class POSLanguageSelectorState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString currentCode READ currentCode WRITE setCurrentCode NOTIFY currentChanged)
    // "onPrimary" (on a coloured bar) or "surface" (on a light background).
    Q_PROPERTY(QString variant READ variantName WRITE setVariantName NOTIFY variantChanged)
    Q_PROPERTY(bool onPrimary READ onPrimary NOTIFY variantChanged)
    Q_PROPERTY(QString normalizedCode READ normalizedCode NOTIFY currentChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY currentChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY currentChanged)
    // {code, shortLabel, name} per entry, in menu order.
    Q_PROPERTY(QVariantList options READ options CONSTANT)
public:
    explicit POSLanguageSelectorState(QObject *parent = nullptr);

    QString currentCode() const { return m_currentCode; }
    void setCurrentCode(const QString &code);
    QString variantName() const;
    void setVariantName(const QString &name);
    POSLanguageSelectorVariant variant() const { return m_variant; }
    bool onPrimary() const { return m_variant == POSLanguageSelectorVariant::onPrimary; }

    QString normalizedCode() const { return m_normalizedCode; }
    int currentIndex() const { return m_currentIndex; }
    QString currentName() const;
    QString tooltip() const;
    QVariantList options() const;

signals:
    void currentChanged();
    void variantChanged();

private:
    QString m_currentCode;
    QString m_normalizedCode;
    int m_currentIndex = 0;
    POSLanguageSelectorVariant m_variant = POSLanguageSelectorVariant::surface;
};

} // namespace quorvale
