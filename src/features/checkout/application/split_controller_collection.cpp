#include "features/checkout/application/split_controller.h"

#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/application/party_orders_of_bill.h"
#include "features/checkout/application/split_controller_internal.h"
#include "core/pos_async.h"
#include "features/checkout/data/checkout_repository.h"
#include "quorvale_core/money_format.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/idempotency/pos_idempotency_key.h"

#include <QPointer>

#include <algorithm>

// Collecting the shares one after the other.

namespace quorvale {

using splitsteps::firstUnpaidShare;

namespace {

// Writes nobody waits for: their outcome changes nothing on screen.
QCoro::Task<> refreshTablesLater(std::shared_ptr<CheckoutCashierOperations> cashier)
{
    QCoro::Task<> refresh = cashier->refreshTables();
    co_await std::move(refresh);
}

QCoro::Task<> printConfirmationLater(std::shared_ptr<PosApiClient> client, qint64 orderId)
{
    QCoro::Task<QJsonObject> print = client->printPaymentConfirmation(orderId);
    co_await std::move(print);
}

} // namespace

std::optional<QString> SplitController::paymentKey(int shareIndex) const
{
    const auto found = m_sharePayments.constFind(shareIndex);
    if (found == m_sharePayments.constEnd())
        return std::nullopt;
    return found->key;
}

std::optional<FollowedPayment> SplitController::sharePaymentLeftPending(int index) const
{
    const auto doubt = m_sharePayments.constFind(index);
    if (doubt == m_sharePayments.constEnd() || !doubt->seenPending || !m_state.order || index < 0
        || index >= m_state.shares.size() || m_state.shares[index].paid)
        return std::nullopt;
    const SplitPayerShare &share = m_state.shares[index];
    FollowedPayment payment;
    payment.orderId = m_state.order->id;
    payment.billId = share.billId > 0 ? share.billId : (m_state.bill ? m_state.bill->id : 0);
    payment.payerId = m_state.usesBillFamily() ? 0 : share.payerId;
    payment.paymentId = doubt->paymentId;
    payment.paidBeforeMinor = doubt->paidBeforeMinor;
    payment.amountMinor = share.amountMinor;
    const std::optional<CheckoutPaymentReceipt> &code = m_state.pendingReceipt;
    if (index == m_state.currentShareIndex && code && code->id == doubt->paymentId)
        payment.expiresAt = code->expiresAt;
    return payment;
}

void SplitController::handOverPendingShare(int index)
{
    if (const std::optional<FollowedPayment> pending = sharePaymentLeftPending(index);
        pending && m_services.followPayment)
        m_services.followPayment(*pending);
}

bool SplitController::ownsTicket() const
{
    if (!m_services.cashier || !m_state.order)
        return false;
    if (m_services.cashier->cashierState().appendOrderId == m_state.order->id)
        return true;
    // The ticket became this order here; once the dialog is gone it may hold another one.
    return m_orderId <= 0 && !m_closed;
}

void SplitController::selectMethod(int index)
{
    if (m_state.collecting || m_state.pendingReceipt || index < 0
        || index >= m_state.paymentMethods.size())
        return;
    const CheckoutPaymentMethod method = m_state.paymentMethods[index];
    const SplitPayerShare *share = m_state.currentShare();
    const qint64 due = share ? share->amountMinor : 0;
    const QString money = currency();
    mutate([&](SplitState &state) {
        state.selectedMethod = method;
        if (method.isCash())
            state.cashTender = CashTenderState::exact(due, money);
        else
            state.cashTender.reset();
        state.errorText.clear();
    });
}

void SplitController::updateCashReceived(const QString &text)
{
    const SplitPayerShare *share = m_state.currentShare();
    if (m_state.collecting || !share)
        return;
    const CashTenderState tender = CashTenderState::fromInput(currency(), share->amountMinor, text);
    mutate([&tender](SplitState &state) {
        state.cashTender = tender;
        state.errorText.clear();
    });
}

bool SplitController::readyToCollect()
{
    const SplitPayerShare *share = m_state.currentShare();
    if (m_state.collecting || m_state.pendingReceipt || !share || !repository()
        || !m_state.selectedMethod)
        return false;
    const qint64 billId = share->billId > 0 ? share->billId : (m_state.bill ? m_state.bill->id : 0);
    if (billId <= 0)
        return false;
    if (m_state.selectedMethod->isCash() && !(m_state.cashTender && m_state.cashTender->covers())) {
        const QString text = t("split.cash_insufficient",
                               {{QStringLiteral("amount"),
                                 formatMoneyMinor(share->amountMinor, currency())}});
        mutate([&text](SplitState &state) { state.errorText = text; });
        return false;
    }
    return true;
}

bool SplitController::needsFiscalRecipient() const
{
    const std::optional<CheckoutFiscalPolicy> &policy = m_state.fiscalPolicy;
    return policy && policy->invoiceAvailable
        && (!m_state.fiscalRecipientConfirmed
            || (policy->identityRequired && !m_state.fiscalRecipient));
}

void SplitController::setFiscalRecipient(std::optional<CheckoutFiscalRecipient> recipient)
{
    mutate([&recipient](SplitState &state) {
        state.fiscalRecipientConfirmed = true;
        state.fiscalRecipient = recipient;
        state.errorText.clear();
    });
}

QCoro::Task<> SplitController::collectCurrent()
{
    if (!readyToCollect())
        co_return;
    QCoro::Task<> collection = collect(false);
    co_await std::move(collection);
}

QCoro::Task<> SplitController::checkPendingPayment()
{
    if (!m_state.pendingReceipt || m_state.collecting || !m_state.currentShare() || !repository()
        || !m_sharePayments.contains(m_state.currentShareIndex))
        co_return;
    QCoro::Task<> collection = collect(true);
    co_await std::move(collection);
}

void SplitController::printPendingPaymentConfirmation()
{
    const std::shared_ptr<PosApiClient> client =
        m_services.client ? m_services.client() : nullptr;
    if (!client || !m_state.order || !m_state.pendingReceipt
        || m_state.pendingReceipt->qrPayload.isEmpty())
        return;
    // The answer and any failure change nothing: the guest can still scan the screen.
    posSpawn(printConfirmationLater(client, m_state.order->id));
}

QDateTime SplitController::now() const
{
    return m_services.clock ? m_services.clock() : QDateTime::currentDateTimeUtc();
}

QCoro::Task<> SplitController::pause(std::chrono::milliseconds duration) const
{
    if (!m_services.sleep) {
        co_await posSleep(duration);
        co_return;
    }
    QCoro::Task<> wait = m_services.sleep(duration);
    co_await std::move(wait);
}

QCoro::Task<> SplitController::waitForSharePayment(int index, CheckoutPaymentReceipt receipt,
                                                   quint64 wait)
{
    QPointer<SplitController> self(this);
    QDateTime deadline = QDateTime::fromString(receipt.expiresAt, Qt::ISODateWithMs);
    deadline = deadline.isValid() ? deadline.toUTC()
                                  : now().toUTC().addSecs(pendingDefaultLifetime.count());
    const quint64 generation = m_state.sharesGeneration;
    const auto waiting = [this, &self, wait, index, generation] {
        return self && !m_closed && wait == m_pendingWait && m_state.pendingReceipt
            && m_state.currentShareIndex == index && m_state.sharesGeneration == generation
            && m_sharePayments.contains(index);
    };
    while (waiting()) {
        // Once the code ran out, one check more and no wait.
        const bool last = now() >= deadline;
        if (!last) {
            QCoro::Task<> sleeping = pause(pendingCheckInterval);
            co_await std::move(sleeping);
            if (!waiting())
                co_return;
        }
        // A check staff started is under way: the next round asks again.
        if (!m_state.collecting) {
            QCoro::Task<> checking = collect(true);
            co_await std::move(checking);
        }
        if (last)
            co_return;
    }
}

QCoro::Task<> SplitController::collect(bool checkOnly)
{
    QPointer<SplitController> self(this);
    try {
        QCoro::Task<> collection = runCollection(checkOnly);
        co_await std::move(collection);
    } catch (...) {
        // A step that failed unexpectedly never leaves the payment guard set.
        if (self) {
            const QString text = t("settlement.submit_failed");
            mutate([&text](SplitState &state) {
                state.collecting = false;
                state.errorText = text;
            });
        }
    }
}

QCoro::Task<> SplitController::runCollection(bool checkOnly)
{
    QPointer<SplitController> self(this);
    const std::shared_ptr<CheckoutRepository> source = repository();
    const int index = m_state.currentShareIndex;
    const SplitPayerShare share = m_state.shares[index];
    const bool payerMode = !m_state.usesBillFamily();
    const qint64 billId = share.billId > 0 ? share.billId : m_state.bill->id;
    // A check asks after the payment sent; it never sends another.
    const CheckoutPaymentMethod method =
        checkOnly ? m_sharePayments.value(index).method : *m_state.selectedMethod;
    const std::optional<CashTenderState> tender = m_state.cashTender;
    const std::optional<CheckoutFiscalRecipient> recipient = m_state.fiscalRecipient;
    // What the share's bill showed before this payment: an outcome in doubt counts as made only
    // when the bill shows this payment on top of it.
    const qint64 billPaidBefore = payerMode ? (m_state.bill ? m_state.bill->paidMinor : 0)
                                            : share.billPaidMinor;
    const quint64 generation = m_state.sharesGeneration;
    const auto current = [&self, generation] {
        return self && self->m_state.sharesGeneration == generation;
    };
    const auto stop = [this](const QString &text) {
        mutate([&text](SplitState &state) {
            state.collecting = false;
            state.errorText = text;
        });
    };
    const std::optional<qint64> payerOfShare =
        payerMode ? std::optional<qint64>(share.payerId) : std::nullopt;
    // Nothing on the share's bill moved since its payment in doubt was sent: it has not reached
    // the bill. When the bill moved, another till could have moved it: only the payment's own
    // record tells whether this one did.
    const auto unmoved = [&share, payerMode](const CheckoutBill &bill, qint64 paidBefore) {
        if (payerMode && share.payerId >= 1) {
            for (const CheckoutBillPayer &payer : bill.payers) {
                if (payer.id == share.payerId && payer.paymentTransactionId > 0)
                    return false;
            }
        }
        return bill.paidMinor == paidBefore && bill.pendingMinor() == 0 && bill.dueMinor() > 0;
    };
    // The bill read is the payment's record: kept even when the dialog closed meanwhile.
    const auto keep = [&](const CheckoutBill &bill) {
        record([&](SplitState &state) {
            if (payerMode) {
                state.bill = bill;
                syncSharesPending(state);
            } else {
                state.shares[index].billPaidMinor = bill.paidMinor;
                state.shares[index].pendingMinor = bill.pendingMinor();
            }
        });
    };
    // The share's payment is pending at the service: nothing else is taken for it.
    const auto stopPending = [&](const CheckoutBill &bill) {
        const qint64 pending = bill.pendingMinor(payerOfShare);
        if (m_sharePayments.contains(index)) {
            SharePaymentInDoubt &doubt = m_sharePayments[index];
            doubt.seenPending = true;
            // A payment this dialog sent learns its id from its own record, never from another
            // pending payment of the share.
            if (doubt.paymentId <= 0 && !doubt.sent)
                doubt.paymentId = bill.pendingPaymentId(payerOfShare);
        }
        stop(pendingText(pending > 0 ? pending : share.amountMinor));
    };
    const auto readBill = [source, billId]() { return source->getBill(billId); };

    mutate([](SplitState &state) {
        state.collecting = true;
        state.errorText.clear();
    });

    // A payment of this share in doubt, or one its bill lists as pending: the bill tells first
    // whether it was made, is still pending, or ended without the money; when the bill moved
    // and only another till's payment could explain it, the payment's own record tells.
    bool made = false;
    bool paidElsewhere = false;
    bool askOwn = false;
    std::optional<CheckoutPaymentReceipt> answer;
    CheckoutPaymentMethod paidWith = method;
    std::optional<CheckoutBill> read;
    if (m_sharePayments.contains(index) || share.pendingMinor > 0) {
        QCoro::Task<CheckoutResult<CheckoutBill>> reading = readBill();
        const CheckoutResult<CheckoutBill> reread = co_await std::move(reading);
        if (!current())
            co_return;
        if (reread.isFailure()) {
            // A check that could not read the bill is "not yet": the code stays.
            stop(checkOnly ? QString() : failureText(reread.failure()));
            co_return;
        }
        const CheckoutBill bill = reread.value();
        read = bill;
        keep(bill);
        const std::optional<SharePaymentInDoubt> doubt = m_sharePayments.contains(index)
            ? std::optional<SharePaymentInDoubt>(m_sharePayments.value(index))
            : std::nullopt;
        const std::optional<CheckoutPaymentFact> own =
            doubt ? bill.paymentFact(doubt->paymentId) : std::nullopt;
        const bool foundPending = !own && bill.pendingMinor(payerOfShare) > 0
            && !(doubt && doubt->sent);
        if (own && own->isTaken()) {
            made = true;
            paidWith = doubt->method;
        } else if ((own && own->isPending()) || foundPending) {
            if (checkOnly) {
                // Not paid yet: the code stays for the guest.
                mutate([](SplitState &state) { state.collecting = false; });
                co_return;
            }
            stopPending(bill);
            co_return;
        } else if (own) {
            // The code ran out (or the guest's payment failed): nothing was taken, and the
            // share can be paid another way.
            m_sharePayments.remove(index);
            if (checkOnly) {
                const QString text =
                    failureText(checkoutLocalFailure(CheckoutLocalFailure::paymentLinkExpired));
                mutate([&text](SplitState &state) {
                    state.collecting = false;
                    state.pendingReceipt.reset();
                    state.errorText = text;
                });
                co_return;
            }
        } else if (doubt && doubt->sent && !unmoved(bill, doubt->paidBeforeMinor)) {
            askOwn = true;
        } else if (!doubt) {
            // Paid by a payment found pending earlier, not sent here: it names itself.
            for (const CheckoutPaymentFact &fact : bill.paymentFacts) {
                if (fact.isTaken() && (!payerOfShare || fact.payerId == *payerOfShare)
                    && !unmoved(bill, billPaidBefore)) {
                    made = true;
                    paidElsewhere = true;
                    paidWith = checkoutMethodNaming(fact);
                }
            }
        } else {
            // Not on the bill yet: collecting the same way repeats the kept request under its
            // key; another way needs the first never to have been seen pending.
            const bool sameRequest = doubt->method.id == method.id && doubt->sent;
            if (!sameRequest && doubt->seenPending) {
                stopPending(bill);
                co_return;
            }
            if (!sameRequest)
                m_sharePayments.remove(index);
        }
    }

    if (checkOnly && !made && !askOwn) {
        mutate([](SplitState &state) { state.collecting = false; });
        co_return;
    }

    if (!made && !askOwn) {
        if (!m_sharePayments.contains(index)) {
            // A new payment takes what the share's bill asks now: another till may have paid it,
            // or the bill may have ended, since it was shown.
            if (!read) {
                QCoro::Task<CheckoutResult<CheckoutBill>> reading = readBill();
                const CheckoutResult<CheckoutBill> reread = co_await std::move(reading);
                if (!current())
                    co_return;
                if (reread.isFailure()) {
                    stop(failureText(reread.failure()));
                    co_return;
                }
                read = reread.value();
                keep(*read);
            }
            bool payerPaid = false;
            for (const CheckoutBillPayer &payer : read->payers)
                payerPaid = payerPaid || (payerMode && payer.id == share.payerId
                                          && payer.paymentTransactionId > 0);
            // Money of another payment still pending on the bill is not asked twice either.
            const qint64 free = read->dueMinor() - read->pendingMinor();
            if (!read->isOpenOrLocked() || free < share.amountMinor || payerPaid) {
                const QString text = read->pendingMinor() > 0 && read->isOpenOrLocked()
                    ? pendingText(read->pendingMinor())
                    : t("split.bill_changed",
                        {{QStringLiteral("amount"), formatMoneyMinor(read->dueMinor(), currency())}});
                record([this](SplitState &state) {
                    syncSharesFromBillPayers(state);
                    syncSharesPending(state);
                });
                mutate([&text](SplitState &state) {
                    state.collecting = false;
                    state.errorText = text;
                    state.currentShareIndex = firstUnpaidShare(state.shares);
                });
                co_return;
            }
            SharePaymentInDoubt doubt;
            doubt.key = createPosIdempotencyKey(QStringLiteral("split-payment-%1-%2-%3")
                                                    .arg(billId)
                                                    .arg(method.id)
                                                    .arg(share.amountMinor));
            doubt.method = method;
            doubt.paidBeforeMinor = billPaidBefore;
            doubt.sent = SentPayment{
                doubt.key, share.amountMinor, billId, method.id,
                method.isCash() && tender ? tender->receivedMinor : std::nullopt, recipient,
                payerMode && share.payerId >= 1 ? std::optional<qint64>(share.payerId)
                                                : std::nullopt};
            m_sharePayments.insert(index, doubt);
        }
        // A kept key repeats its first request exactly.
        const SentPayment sent = m_sharePayments.value(index).sent.value_or(SentPayment{
            m_sharePayments.value(index).key, share.amountMinor, billId, method.id,
            method.isCash() && tender ? tender->receivedMinor : std::nullopt, recipient,
            payerMode && share.payerId >= 1 ? std::optional<qint64>(share.payerId)
                                            : std::nullopt});

        QCoro::Task<CheckoutResult<CheckoutPaymentReceipt>> posting =
            source->createPayment(sent.amountMinor, sent.billId, sent.recipient, sent.key,
                                  sent.methodId, sent.receivedMinor, sent.payerId);
        const CheckoutResult<CheckoutPaymentReceipt> payment = co_await std::move(posting);
        if (!current())
            co_return;

        std::optional<CheckoutFailure> doubt;
        if (payment.isSuccess()) {
            if (payment.value().isConfirmed()) {
                answer = payment.value();
            } else if (payment.value().isPending()) {
                // Not taken yet, not refused: the bill tells, and the key stays until it does.
                m_sharePayments[index].seenPending = true;
                m_sharePayments[index].paymentId = payment.value().id;
                if (m_closed) {
                    // Answered after the dialog went: followed without it.
                    handOverPendingShare(index);
                    co_return;
                }
                if (!payment.value().qrPayload.isEmpty()) {
                    // The guest pays the code on a phone: it shows, and is printed, until the
                    // bill says how the payment ended.
                    const CheckoutPaymentReceipt receipt = payment.value();
                    mutate([&receipt](SplitState &state) {
                        state.collecting = false;
                        state.pendingReceipt = receipt;
                    });
                    printPendingPaymentConfirmation();
                    posSpawn(waitForSharePayment(index, receipt, ++m_pendingWait));
                    co_return;
                }
                doubt = checkoutLocalFailure(CheckoutLocalFailure::paymentStatusUnknown);
            } else {
                m_sharePayments.remove(index);
                stop(failureText(checkoutLocalFailure(CheckoutLocalFailure::paymentStatusUnknown)));
                co_return;
            }
        } else if (leavesWriteInDoubt(payment.failure())) {
            doubt = payment.failure();
        } else {
            m_sharePayments.remove(index);
            // A refusal because the share's money is pending says so, rather than the
            // service's bare words.
            QCoro::Task<CheckoutResult<CheckoutBill>> reading = readBill();
            const CheckoutResult<CheckoutBill> reread = co_await std::move(reading);
            if (!current())
                co_return;
            if (reread.isSuccess() && reread.value().pendingMinor(payerOfShare) > 0) {
                keep(reread.value());
                stopPending(reread.value());
                co_return;
            }
            stop(failureText(payment.failure()));
            co_return;
        }

        if (doubt) {
            const SharePaymentInDoubt sent = m_sharePayments.value(index);
            QCoro::Task<CheckoutResult<CheckoutBill>> reading = readBill();
            const CheckoutResult<CheckoutBill> reread = co_await std::move(reading);
            if (!current())
                co_return;
            if (reread.isFailure()) {
                stop(sent.seenPending ? pendingText(share.amountMinor) : failureText(*doubt));
                co_return;
            }
            const CheckoutBill bill = reread.value();
            keep(bill);
            if (sent.seenPending && bill.paymentFact(sent.paymentId)
                && bill.paymentFact(sent.paymentId)->isPending()) {
                stopPending(bill);
                co_return;
            }
            if (unmoved(bill, sent.paidBeforeMinor)) {
                stop(failureText(*doubt));
                co_return;
            }
            askOwn = true;
        }
    }

    if (askOwn) {
        const SharePaymentInDoubt doubt = m_sharePayments.value(index);
        QCoro::Task<OwnPaymentRecord> asking = askOwnPayment(source, *doubt.sent);
        const OwnPaymentRecord own = co_await std::move(asking);
        if (!current())
            co_return;
        if (own.outcome == OwnPaymentOutcome::unknown) {
            stop(failureText(
                own.failure.value_or(checkoutLocalFailure(CheckoutLocalFailure::paymentStatusUnknown))));
            co_return;
        }
        if (own.outcome == OwnPaymentOutcome::notMade) {
            // Never made: the share's bill moved by another payment. Nothing was taken here.
            m_sharePayments.remove(index);
            QCoro::Task<CheckoutResult<CheckoutBill>> reading = readBill();
            const CheckoutResult<CheckoutBill> reread = co_await std::move(reading);
            if (!current())
                co_return;
            if (reread.isSuccess())
                keep(reread.value());
            const QString text = failureText(checkoutLocalFailure(
                CheckoutLocalFailure::paymentNotTaken,
                doubt.method.isCash() ? QStringLiteral("split.cash_not_taken")
                                      : QStringLiteral("split.payment_not_taken")));
            record([this](SplitState &state) {
                syncSharesFromBillPayers(state);
                syncSharesPending(state);
            });
            mutate([&text, this](SplitState &state) {
                state.collecting = false;
                state.errorText = text;
                state.currentShareIndex = firstUnpaidShare(state.shares);
            });
            co_return;
        }
        bool takenSince = false;
        if (own.outcome == OwnPaymentOutcome::pending) {
            // Answered as first answered: how the payment stands now is its record on the bill.
            m_sharePayments[index].seenPending = true;
            m_sharePayments[index].paymentId = own.receipt->id;
            QCoro::Task<CheckoutResult<CheckoutBill>> reading = readBill();
            const CheckoutResult<CheckoutBill> reread = co_await std::move(reading);
            if (!current())
                co_return;
            const std::optional<CheckoutPaymentFact> fact =
                reread.isSuccess() ? reread.value().paymentFact(own.receipt->id) : std::nullopt;
            if (reread.isSuccess())
                keep(reread.value());
            takenSince = fact && fact->isTaken();
            if (fact && !takenSince && !fact->isPending()) {
                m_sharePayments.remove(index);
                stop(failureText(checkoutLocalFailure(CheckoutLocalFailure::paymentLinkExpired)));
                co_return;
            }
            if (!takenSince && !own.receipt->qrPayload.isEmpty() && !m_closed) {
                const CheckoutPaymentReceipt receipt = *own.receipt;
                mutate([&receipt](SplitState &state) {
                    state.collecting = false;
                    state.pendingReceipt = receipt;
                });
                posSpawn(waitForSharePayment(index, receipt, ++m_pendingWait));
                co_return;
            }
            if (!takenSince) {
                stop(pendingText(share.amountMinor));
                co_return;
            }
        }
        if (own.outcome == OwnPaymentOutcome::taken)
            answer = own.receipt;
        paidWith = doubt.method;
    }
    m_sharePayments.remove(index);

    qint64 change = 0;
    if (paidWith.isCash() && !paidElsewhere) {
        if (answer && (answer->receivedAmountMinor >= 1 || answer->changeDueMinor >= 1))
            change = answer->changeDueMinor;
        else if (paidWith.id == method.id && tender && tender->receivedMinor)
            change = std::max<qint64>(0, *tender->receivedMinor - tender->dueMinor);
    }
    // The marks, the bill and the family's paid amount are the payment's record: they are kept
    // even when the dialog closed meanwhile, so that a paid split still hands the ticket back.
    record([index](SplitState &state) {
        state.shares[index].paid = true;
        state.pendingReceipt.reset();
    });
    m_moneyMoved = true;
    if (m_closed && m_state.order && m_services.moneyMoved)
        m_services.moneyMoved(m_state.order->id);
    // The table board shows what the table still owes.
    if (m_services.cashier)
        posSpawn(refreshTablesLater(m_services.cashier));

    QCoro::Task<CheckoutResult<CheckoutBill>> reading = source->getBill(billId);
    const CheckoutResult<CheckoutBill> after = co_await std::move(reading);
    if (!current())
        co_return;
    if (after.isSuccess()) {
        const CheckoutBill bill = after.value();
        record([&](SplitState &state) {
            SplitPayerShare &paid = state.shares[index];
            if (payerMode) {
                state.bill = bill;
                // The payment is known to be made; a payer bill shows nothing due only at its end.
                paid.paid = paid.paid || bill.dueMinor() == 0;
            } else {
                paid.paid = bill.dueMinor() == 0;
                paid.billPaidMinor = bill.paidMinor;
                paid.pendingMinor = paid.paid ? 0 : bill.pendingMinor();
            }
        });
    }
    record([this, payerMode](SplitState &state) {
        if (!payerMode) {
            qint64 familyPaid = 0;
            for (const SplitPayerShare &each : std::as_const(state.shares)) {
                if (each.paid)
                    familyPaid += each.amountMinor;
            }
            state.familyPaidMinor = familyPaid;
        }
        syncSharesFromBillPayers(state);
        syncSharesPending(state);
    });

    const int next = firstUnpaidShare(m_state.shares);
    const bool allPaid = payerMode ? (next < 0 || m_state.paidMinor() >= m_state.totalMinor())
                                   : next < 0;
    if (!allPaid)
        publishLoadedBill();
    const QString methodName = paidWith.displayName;
    mutate([&](SplitState &state) {
        state.collecting = false;
        state.lastMethodName = methodName;
        state.lastPaidElsewhere = paidElsewhere;
        state.lastChangeMinor = change;
        state.nextShareIndex = next;
        state.allPaidAfterLast = allPaid;
        state.phase = SplitPhase::paymentComplete;
    });
    if (!allPaid)
        co_return;
    // Every share is paid; the order is paid only when its own record agrees, and the bill's
    // other orders (a table party's) when theirs do. Unread, nothing is called paid: the ticket
    // keeps the order for the next read to decide.
    if (m_state.order) {
        QCoro::Task<CheckoutResult<CheckoutOrder>> reading = source->getOrder(m_state.order->id);
        const CheckoutResult<CheckoutOrder> order = co_await std::move(reading);
        if (!current() || order.isFailure() || order.value().id != m_state.order->id)
            co_return;
        const qint64 billId = m_state.usesBillFamily() && m_state.familyRootBillId >= 1
            ? m_state.familyRootBillId
            : (m_state.bill ? m_state.bill->id : 0);
        QCoro::Task<std::optional<PartyOrdersOfBill>> partyRead =
            readPartyOrdersOfBill(source, order.value(), billId);
        const std::optional<PartyOrdersOfBill> party = co_await std::move(partyRead);
        if (!current() || !party)
            co_return;
        const qint64 owed = order.value().owedMinor();
        const QList<OrderStillOwed> othersOwe = party->stillOwed();
        // The ticket reads again the orders the bill took in that it holds: the party's others,
        // and the split's own order when split from outside a ticket that does not show it.
        QList<qint64> takenIn;
        for (const CheckoutOrder &other : party->onBill)
            takenIn.append(other.id);
        if (m_orderId > 0 && m_services.cashier
            && m_services.cashier->cashierState().appendOrderId != m_state.order->id)
            takenIn.prepend(m_state.order->id);
        refreshLoadedOrdersLater(m_services.cashier, takenIn);
        record([&](SplitState &state) {
            if (owed > 0) {
                state.orderOwedMinor = owed;
                state.orderCollectedMinor = order.value().collectedMinor();
            }
            state.ordersStillOwed = othersOwe;
        });
        publishLoadedBill(owed);
        if (owed > 0 || !othersOwe.isEmpty())
            co_return;
    }
    // A paid split only hands the ticket back: no party is closed, no print job is sent.
    const std::shared_ptr<CheckoutCashierOperations> cashier = m_services.cashier;
    if (!cashier || !ownsTicket())
        co_return;
    cashier->clearTicketAfterSettlement(m_state.order ? m_state.order->label : QString(),
                                        LastOrderPayment{methodName, change, currency()});
    m_ticketOrderId = 0;
    QCoro::Task<> reload = cashier->loadCatalog(false);
    co_await std::move(reload);
}

bool SplitController::acknowledgeCurrentPayment()
{
    if (m_state.phase != SplitPhase::paymentComplete)
        return false;
    if (m_state.allPaidAfterLast)
        return true;
    mutate([](SplitState &state) {
        state.currentShareIndex = state.nextShareIndex;
        state.nextShareIndex = -1;
        state.pendingReceipt.reset();
        state.allPaidAfterLast = false;
        state.selectedMethod.reset();
        state.cashTender.reset();
        state.lastChangeMinor = 0;
        state.lastMethodName.clear();
        state.phase = SplitPhase::collecting;
    });
    return false;
}

} // namespace quorvale
