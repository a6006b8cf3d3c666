/*
 * Arranges the lines of an order into titled sections and turns them into finished texts, then
 * into maps of named values. `orderDetailSections` picks the lines for each section by their batch
 * number, and `section` orders them and has each one formatted. Lines whose batch is not listed
 * get sections of their own at the end, so they stay visible. Nothing is kept between calls: the
 * language, the currency and the batch being decided come in as arguments each time.
 */
#include "features/orders/presentation/order_detail_view.h"

#include "features/orders/domain/order_records.h"
#include "features/orders/presentation/order_labels.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

#include <QSet>
#include <QVariantList>

namespace quorvale {

namespace {

// The literals are decoded as UTF-8 because the translations contain characters outside ASCII.
QString text(const QString &langCode, const char *en, const char *es, const char *zhCN)
{
    return posAdhocTextForLang(
        langCode, QString::fromUtf8(en), QString::fromUtf8(es), QString::fromUtf8(zhCN));
}

QString additionTitle(const QString &langCode, qint64 sequence)
{
    const QString number = QString::number(sequence);
    return posAdhocTextForLang(langCode, QStringLiteral("Addition ") + number,
        QStringLiteral("Adición ") + number,
        QStringLiteral("第 ") + number + QStringLiteral(" 次加菜"));
}

BatchSectionView section(QString title, QString batchNo, QString status,
    const QList<OrderLine> &lines, const QString &currency, const QString &langCode)
{
    BatchSectionView view;
    view.title = std::move(title);
    view.batchNo = std::move(batchNo);
    view.status = std::move(status);
    // An empty status, as for the initial order, gets no label at all.
    if (!view.status.isEmpty())
        view.statusLabel = batchStatusLabel(langCode, view.status);
    // Two passes over the same lines put the live ones first and keep the given order within each
    // group: A active, B voided, C active comes out as A, C, B.
    for (bool gone : { false, true }) {
        for (const OrderLine &line : lines) {
            if (isGoneLineStatus(line.status) == gone)
                view.lines.append(detailLineView(line, gone, currency, langCode));
        }
    }
    return view;
}

// The match is exact, and an empty `batchNo` selects the lines that name no batch.
QList<OrderLine> linesOf(const QList<OrderLine> &lines, const QString &batchNo)
{
    QList<OrderLine> out;
    for (const OrderLine &line : lines) {
        if (line.addBatchNo == batchNo)
            out.append(line);
    }
    return out;
}

} // namespace

// The comparison is exact, so an unknown status counts as a live line.
bool isGoneLineStatus(const QString &status)
{
    return status == QLatin1String("cancelled") || status == QLatin1String("rejected")
        || status == QLatin1String("voided");
}

DetailLineView detailLineView(
    const OrderLine &line, bool cancelled, const QString &currency, const QString &langCode)
{
    DetailLineView view;
    view.name = line.name;
    view.optionsText = line.optionsText;
    view.quantityText = QStringLiteral("x") + line.quantity;
    view.totalText = formatMoneyMinor(line.totalMinor, currency);
    view.cancelled = cancelled;
    for (const OrderLine &child : line.children) {
        DetailChildView childView;
        childView.text = (child.comboGroupName.isEmpty() ? QString()
                                                         : child.comboGroupName + QStringLiteral(": "))
            + child.name + QStringLiteral(" × ") + child.quantity;
        // The amount only explains the parent's total, which already contains it. A component of 0
        // is worded as included and not shown as a zero price.
        childView.amountText = child.totalMinor != 0
            ? QStringLiteral("+") + formatMoneyMinor(child.totalMinor, currency)
            : text(langCode, "Included", "Incluido", "已包含");
        // A cancelled dish strikes all its components, even those whose own status is still
        // active; a live dish strikes only the components that are gone themselves.
        childView.struck = cancelled || isGoneLineStatus(child.status);
        view.children.append(childView);
    }
    return view;
}

QList<BatchSectionView> orderDetailSections(const OrderDetailData &detail, const QString &currency,
    const QString &decidingBatchNo, bool decisionsOffered, const QString &langCode)
{
    QList<BatchSectionView> sections;
    // A null QString equals an empty one, so this finds the lines whose batch number was read as
    // "".
    const QList<OrderLine> initial = linesOf(detail.lines, QString());
    // Without such lines the section is left out, whereas a listed batch gets its section even
    // when it has no lines.
    if (!initial.isEmpty()) {
        sections.append(section(text(langCode, "Initial order", "Pedido inicial", "首次点餐"),
            QString(), QString(), initial, currency, langCode));
    }
    QSet<QString> known;
    for (const OrderItemBatch &batch : detail.itemBatches) {
        known.insert(batch.batchNo);
        BatchSectionView view = section(additionTitle(langCode, batch.batchSequence),
            batch.batchNo, batch.status, linesOf(detail.lines, batch.batchNo), currency, langCode);
        // An empty `decidingBatchNo` means that no decision is running. The first test keeps it
        // from matching a batch whose own number is empty.
        view.busy = !decidingBatchNo.isEmpty() && decidingBatchNo == batch.batchNo;
        // A batch stays decidable while it is busy; the two flags are set independently, so the
        // user of the view has to combine them.
        view.decidable = decisionsOffered && batch.status == QLatin1String("submitted");
        sections.append(view);
    }
    // A list and not a set, so that the sections follow the order in which the lines first name
    // their batches. With "B3" listed, lines of "B7", "B3", "B7" and "B5" give "B7" and then "B5",
    // each once.
    QStringList earlier;
    for (const OrderLine &line : detail.lines) {
        if (!line.addBatchNo.isEmpty() && !known.contains(line.addBatchNo)
            && !earlier.contains(line.addBatchNo))
            earlier.append(line.addBatchNo);
    }
    for (const QString &batchNo : std::as_const(earlier)) {
        // The order has no record of this batch, so the status is fixed as "accepted" here. `busy`
        // and `decidable` keep their default of false, and no decision is offered for it.
        sections.append(section(text(langCode, "Previous addition", "Adición anterior", "历史加菜"),
            batchNo, QStringLiteral("accepted"), linesOf(detail.lines, batchNo), currency,
            langCode));
    }
    return sections;
}

// The keys are plain texts that readers of the map look up by name, so renaming one here is not
// caught by the compiler.
QVariantMap toVariant(const BatchSectionView &section)
{
    QVariantList lines;
    for (const DetailLineView &line : section.lines) {
        QVariantList children;
        for (const DetailChildView &child : line.children) {
            children.append(QVariantMap { { QStringLiteral("text"), child.text },
                { QStringLiteral("amountText"), child.amountText },
                { QStringLiteral("struck"), child.struck } });
        }
        lines.append(QVariantMap { { QStringLiteral("name"), line.name },
            { QStringLiteral("optionsText"), line.optionsText },
            { QStringLiteral("quantityText"), line.quantityText },
            { QStringLiteral("totalText"), line.totalText },
            { QStringLiteral("cancelled"), line.cancelled },
            { QStringLiteral("children"), children } });
    }
    // "submitted" is sent beside "decidable" because they differ when decisions are not offered:
    // the batch still waits, but nothing can be decided.
    return { { QStringLiteral("title"), section.title },
        { QStringLiteral("batchNo"), section.batchNo }, { QStringLiteral("status"), section.status },
        { QStringLiteral("statusLabel"), section.statusLabel },
        { QStringLiteral("submitted"), section.status == QLatin1String("submitted") },
        { QStringLiteral("busy"), section.busy }, { QStringLiteral("decidable"), section.decidable },
        { QStringLiteral("lines"), lines } };
}

} // namespace quorvale
