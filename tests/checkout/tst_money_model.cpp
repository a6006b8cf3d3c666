// The money model: random sequences of staff actions at two terminals of the demo restaurant,
// with provider holds, lost and refused answers in between, checked after every step against the
// demo's own records. A step is an action's name and its own seed, so a sequence replays exactly;
// a failure prints its seed and a shortened sequence that pastes as a row of fixedSequences_data.
//
// Run more: MONEY_MODEL_SEEDS=N MONEY_MODEL_STEPS=M MONEY_MODEL_FIRST_SEED=S ./tst_money_model
// randomSequences, with QTEST_FUNCTION_TIMEOUT (ms) raised past Qt Test's five minutes.
#include "checkout/money_model_faults.h"

namespace {

// ---- The table of actions ------------------------------------------------------------------

struct ActionEntry {
    const char *name;
    int weight;
    QCoro::Task<bool> (*run)(MoneyDay &, Rng &);
    bool movesMoney = false; // pays, collects a share, answers for a provider, or refunds
};

// Money-moving steps are at least a third of those played (the mix prints after a run).
const QList<ActionEntry> actions{
    {"load", 80, actLoad},         {"draft", 30, actDraft},       {"tap", 300, actTap},
    {"untap", 20, actUntap},       {"submit", 80, actSubmit},     {"void", 60, actVoid},
    {"benefit", 30, actBenefit},   {"settle", 400, actSettle},    {"pay", 1000, actPay, true},
    {"check", 50, actCheck},       {"time", 20, actTime},         {"close", 20, actClose},
    {"provider", 1000, actProvider, true}, {"fault", 5, actFault}, {"split", 160, actSplit},
    {"share", 1000, actShare, true}, {"refund", 350, actRefund, true},
    {"refund-done", 100, actRefundDone, true},
    {"cancel", 20, actCancel},     {"round", 30, actRound},       {"lock", 5, actLock},
    {"cash", 10, actCash},         {"cash-again", 60, actCashAgain},
    {"guests", 5, actGuests},      {"elsewhere", 6, actElsewhere},
    {"split-items", 80, actSplitItems}, {"unsplit", 30, actUnsplit},
    {"settle-own", 300, actSettleOwn}, {"benefit-off", 50, actBenefitOff},
    {"member", 40, actMember},     {"xreport", 5, actXReport},    {"language", 3, actLanguage},
    {"trouble", 5, actTrouble},   {"late", 3, actLate},          {"release", 30, actRelease},
    {"stale", 3, actStale},        {"menu", 4, actMenu},          {"waiter", 10, actWaiter},
    {"party-trouble", 20, actPartyTrouble},
    {"reads-refused", 10, actReadsRefused}, {"collect", 15, actCollect},
    // Two tills at one bill while one is in doubt; a payment's answer late while its resend is
    // turned away; a read-back held as the last steps used it.
    {"contend", 60, actContend, true}, {"resend-refused", 20, actResendRefused},
    {"late-again", 15, actLateAgain},
    // Whole orders, shifts, tables and restarts.
    {"guest-order", 8, actGuestOrder}, {"decide", 40, actDecide}, {"shift", 10, actShift},
    {"move", 6, actMove},              {"restart", 8, actRestart},
    {"settled-elsewhere", 40, actSettledElsewhere, true},
};

const ActionEntry *actionNamed(const QString &name)
{
    for (const ActionEntry &entry : actions) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

const ActionEntry &weightedAction(Rng &rng)
{
    int total = 0;
    for (const ActionEntry &entry : actions)
        total += entry.weight;
    int roll = rng.below(total);
    for (const ActionEntry &entry : actions) {
        if (roll < entry.weight)
            return entry;
        roll -= entry.weight;
    }
    return actions.first();
}


// ---- The end of a sequence ---------------------------------------------------------------------

bool awaitsAcceptance(const QJsonObject &order)
{
    const QString status = order.value("status").toString();
    return status == u"pending" || status == u"submitted";
}

// Settles what an order still owes, as staff would from the Orders tab of a till whose ticket
// holds no unsent dish of it: the Settle dialog in cash, and the split dialog for shares left
// open.
std::optional<Broken> settleFromTerminal(MoneyDay &day, qint64 orderId, Rng &rng)
{
    const auto holdsUnsent = [orderId](const Till &till) {
        return till.ticket().appendOrderId == orderId && till.ticket().hasPendingLines();
    };
    Till &till = holdsUnsent(day.tills[0]) ? day.tills[1] : day.tills[0];
    day.act(till);
    openSettleDialog(day, till, rng, orderId);
    till.settle->setApproval({});
    await(till.settle->prepare());
    noteSettleRefused(day, till, orderId, false);
    SettlementController &controller = till.settle->controller();
    if (till.settle->view() == u"methods") {
        if (const std::optional<int> cash = methodIndex(controller.state().methods,
                                                        DemoBackoffice::cashMethodId)) {
            till.settle->selectMethod(*cash);
            if (controller.state().bill)
                controller.updateCashReceived(formatCashTenderInput(
                    controller.state().bill->dueMinor(), QStringLiteral("EUR")));
            await(till.settle->submitPayment());
            if (auto broken = checkClaims(day))
                return broken;
        }
    }
    till.settle->close();
    till.settle.reset();
    (void)day.settle();
    if (day.owedOf(orderId) == 0)
        return std::nullopt;
    openSplitDialog(day, till, rng, orderId);
    await(till.split->prepare());
    for (int share = 0; share < SplitController::maxShares && till.split; ++share) {
        if (till.split->view() == u"paymentComplete") {
            till.split->acknowledge();
            continue;
        }
        if (till.split->view() != u"collecting")
            break;
        SplitController &split = till.split->controller();
        const std::optional<int> cash = methodIndex(split.state().paymentMethods,
                                                    DemoBackoffice::cashMethodId);
        if (!cash || !split.state().currentShare())
            break;
        till.split->chooseMethod(*cash);
        split.updateCashReceived(formatCashTenderInput(split.state().currentShare()->amountMinor,
                                                       QStringLiteral("EUR")));
        await(till.split->collect());
        if (auto broken = checkClaims(day))
            return broken;
        day.beginStep();
    }
    till.split->close();
    till.split.reset();
    (void)day.settle();
    return std::nullopt;
}

// The restaurant decides every round that guests still wait on, of the orders played.
void decideWaitingRounds(MoneyDay &day, const QList<qint64> &played, Rng &rng)
{
    const std::shared_ptr<OrdersRepository> orders =
        day.tills[0].scope().read(ordersRepositoryProvider);
    for (const qint64 orderId : played) {
        for (const QJsonValue &batch : day.order(orderId).value("item_batches").toArray()) {
            if (batch["status"].toString() != u"submitted")
                continue;
            const QString batchNo = batch["batch_no"].toString();
            try {
                if (rng.chance(50))
                    await(orders->acceptItemBatch(orderId, batchNo));
                else
                    await(orders->rejectItemBatch(orderId, batchNo, QStringLiteral("Sold out")));
            } catch (...) {
                // A round of an order closed meanwhile: the checks judge what it left.
            }
        }
    }
}

// A party whose orders owe nothing, none of them waiting for the restaurant, is closed: staff
// clear a table Settle left open from its paid order's ticket, and the service closes it.
std::optional<Broken> clearPaidParties(MoneyDay &day, const QList<qint64> &played)
{
    QMap<qint64, QList<QJsonObject>> parties;
    for (const QJsonObject &record : day.backoffice->orders(DemoRestaurant::harbourRestaurantId)) {
        const qint64 party = record.value("table_session_party_id").toInteger();
        if (party > 0 && record.value("order_type").toString() == u"dine_in")
            parties[party].append(record);
    }
    for (auto it = parties.cbegin(); it != parties.cend(); ++it) {
        const QList<QJsonObject> &orders = it.value();
        const auto playedHere = [&played](const QJsonObject &record) {
            return played.contains(record.value("id").toInteger());
        };
        const auto paid = [](const QJsonObject &record) {
            return record.value("payment_status").toString() == u"paid"
                && !closes(record.value("status").toString());
        };
        const auto settled = [&day](const QJsonObject &record) {
            const qint64 id = record.value("id").toInteger();
            return closes(record.value("status").toString())
                || (day.owedOf(id) == 0 && !awaitsAcceptance(record) && !waitsForRound(record));
        };
        const auto open = [](const QJsonObject &record) {
            const QString status = record.value("status").toString();
            return !closes(status) && status != u"completed";
        };
        const auto loadable = std::find_if(orders.begin(), orders.end(), paid);
        if (std::none_of(orders.begin(), orders.end(), playedHere)
            || !std::all_of(orders.begin(), orders.end(), settled)
            || std::none_of(orders.begin(), orders.end(), open) || loadable == orders.end())
            continue;
        // A till whose ticket holds nothing unsent.
        Till &till = mayLoad(day.tills[0]) ? day.tills[0] : day.tills[1];
        if (!mayLoad(till))
            continue;
        // The kitchen has served the party by now.
        for (const QJsonObject &record : orders)
            day.backoffice->serveOrder(record.value("id").toInteger());
        const qint64 orderId = loadable->value("id").toInteger();
        day.beginStep();
        day.act(till);
        await(till.cashier().memberAndBill().loadOrderIntoTicket(
            orderId, loadable->value("display_number_text").toString(),
            tableOfOrder(till, *loadable)));
        await(till.cashier().orderContext().completeAndCloseLoadedOrderParty());
        if (!day.settle())
            return Broken{QStringLiteral("an action hung"), QStringLiteral("clearing a table")};
        if (open(day.order(orderId)))
            return brokenFor(day, "a paid party stays open", orderId,
                             QStringLiteral("the ticket says \"%1\"")
                                 .arg(till.ticket().submitError));
    }
    return std::nullopt;
}

// The manager reads the X report and closes the shift at the day's end.
std::optional<Broken> closeShift(MoneyDay &day)
{
    Till &till = day.tills[0].staffNo == DemoRestaurant::managerStaffNo ? day.tills[0]
                                                                        : day.tills[1];
    day.beginStep();
    day.act(till);
    return closeTheShift(day, till);
}

// Every lost or held thing let through, every pending payment ended, every dialog finished; then
// each order the sequence worked on is settled from the terminal. After that every order owes
// nothing and has collected exactly what it costs, unless part went back as a refund.
std::optional<Broken> finishDay(MoneyDay &day, quint64 seed)
{
    // The tickets were read before the day's end moves money and decides rounds; nothing here
    // reads them again, so their Due is judged only through what Settle then collects.
    day.freshRead = false;
    ++day.step;
    day.staleArmed = false;
    day.staleReads.clear();
    for (const auto &[method, pattern] : std::exchange(day.held, {}))
        day.cloud().releaseAll(method, pattern);
    if (!day.waitFor([&day] { return day.actionsRunning == 0 && day.quiet(); }))
        return Broken{QStringLiteral("an action hung"), QStringLiteral("the late answers")};
    for (const auto &[method, pattern] : std::as_const(day.faults)) {
        day.cloud().stopDroppingAnswers(method, pattern);
        day.cloud().stopRefusing(method, pattern);
    }
    clearWeather(day);
    day.readsRefusedAfterPayment = 0;
    day.checkout->setDropRefundAnswers(false);
    Rng rng(seed ^ 0xe7dda7);
    if (rng.chance(60))
        day.checkout->confirmPendingPayments();
    else
        day.checkout->failPendingPayments();
    day.ledger.foreignChange();
    for (Till &till : day.tills) {
        if (!till.signedIn())
            await(signInAgain(till));
        day.beginStep();
        day.act(till);
        if (till.settle) {
            if (till.settle->view() == u"reconciliation")
                await(till.settle->controller().reconcile());
            else if (till.settle->view() == u"pending")
                await(till.settle->controller().checkPendingPayment());
            if (auto broken = checkPaidMeansPaid(day))
                return broken;
            if (auto broken = checkClaims(day))
                return broken;
            till.settle->close();
            till.settle.reset();
        }
        if (till.split) {
            till.split->close();
            till.split.reset();
        }
        if (till.refund) {
            if (till.refund->controller().state().phase == RefundPhase::reconciliationRequired)
                await(till.refund->controller().reconcile());
            if (till.refund->manualActionRequired())
                await(till.refund->controller().completeManualRefund());
            day.attributeRefunds(till.refundOrderId);
            if (auto broken = checkClaims(day))
                return broken;
            till.refund->close(true);
            till.refund.reset();
        }
        if (till.cash) {
            if (!till.cash->recorded())
                await(till.cash->submitMovement());
            till.cash.reset();
        }
        if (!day.settle())
            return Broken { QStringLiteral("an action hung"),
                QStringLiteral("finishing the dialogs") };
    }
    // Who works the tills at the start of the day closes it.
    for (Till &till : day.tills) {
        if (till.staffNo != till.regularStaffNo)
            await(handOverTill(day, till, till.regularStaffNo, till.regularPin));
    }
    day.clock.advance(std::chrono::hours(2));
    if (!day.settle())
        return Broken{QStringLiteral("an action hung"), QStringLiteral("ending the waits")};
    day.acting = nullptr;
    if (auto broken = checkStep(day))
        return broken;

    QList<qint64> played = day.dining->createdOrderIds();
    for (const qint64 id : std::as_const(day.touched)) {
        for (const qint64 member : day.groupOf(id)) {
            if (!played.contains(member))
                played.append(member);
        }
    }
    std::sort(played.begin(), played.end());
    // What the tills said so far was judged when they said it.
    day.beginStep();
    decideWaitingRounds(day, played, rng);
    for (int round = 0; round < 3; ++round) {
        for (const qint64 id : std::as_const(played)) {
            day.beginStep();
            const QJsonObject record = day.order(id);
            if (day.owedOf(id) > 0 && !closes(record.value("status").toString())
                && !awaitsAcceptance(record)) {
                if (auto broken = settleFromTerminal(day, id, rng))
                    return broken;
            }
            if (auto broken = checkStep(day))
                return broken;
        }
    }
    for (const qint64 id : std::as_const(played)) {
        if (awaitsAcceptance(day.order(id)))
            continue;
        if (day.owedOf(id) > 0)
            return brokenFor(day, "still owed after settling", id);
        if (day.refundedOf(id) == 0 && day.collectedOf(id) != day.costOf(id))
            return brokenFor(day, "collected other than the cost", id);
    }
    if (auto broken = clearPaidParties(day, played))
        return broken;
    return closeShift(day);
}

// What the tills show, for a trace of the steps.
QString describeTills(MoneyDay &day)
{
    QStringList parts;
    for (Till &till : day.tills)
        parts.append(QStringLiteral("%1[%2]").arg(till.name, describeTillScreens(till)));
    return parts.join(QLatin1Char(' '));
}

// ---- Running, replaying and shortening sequences ---------------------------------------------

struct Outcome {
    QList<Step> steps; // the steps that did something
    std::optional<Broken> broken;
    int brokenAt = -1; // the step, or steps.size() for the end of the day
};

// One action as it runs: it may outlive its step while it waits for an answer held back.
struct ActionRun {
    bool finished = false;
    bool acted = false;
    QString error;
};

QCoro::Task<> playAction(MoneyDay &day, const ActionEntry &entry, std::shared_ptr<Rng> rng,
                         std::shared_ptr<ActionRun> run)
{
    ++day.actionsRunning;
    const int step = day.step;
    try {
        run->acted = co_await entry.run(day, *rng);
    } catch (const std::exception &error) {
        run->error = QString::fromLocal8Bit(error.what());
    }
    --day.actionsRunning;
    // What an action that ended in a later step read is an old answer: no fresh read there.
    if (day.step != step)
        day.freshRead = false;
    run->finished = true;
}

// MONEY_MODEL_LOOK_PAST="rule;rule" lets a long run go on past rules already known broken (and
// mended elsewhere), to see what else it finds. Empty by default.
bool lookedPast(const std::optional<Broken> &broken)
{
    static const QStringList rules = qEnvironmentVariable("MONEY_MODEL_LOOK_PAST")
                                         .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return broken && rules.contains(broken->invariant);
}

// How often each action did something, over every sequence this run played.
QHash<QString, int> mix;

// The steps played, by action, and the share of those that move money.
void printMix()
{
    int total = 0;
    int money = 0;
    for (const ActionEntry &entry : actions) {
        total += mix.value(QLatin1String(entry.name));
        money += entry.movesMoney ? mix.value(QLatin1String(entry.name)) : 0;
    }
    if (total == 0)
        return;
    QStringList parts;
    for (const ActionEntry &entry : actions) {
        const int played = mix.value(QLatin1String(entry.name));
        parts.append(QStringLiteral("%1 %2 (%3%)")
                         .arg(QLatin1String(entry.name))
                         .arg(played)
                         .arg(100.0 * played / total, 0, 'f', 1));
    }
    qInfo().noquote() << QStringLiteral("money model: %1 steps played, %2% move money: %3")
                             .arg(total)
                             .arg(100.0 * money / total, 0, 'f', 1)
                             .arg(parts.join(QStringLiteral(", ")));
}

// Runs `replay` on a fresh day, then chooses more steps from `seed` until `moreSteps` more did
// something; checks after every step and finishes the day.
Outcome runSequence(quint64 seed, const QList<Step> &replay, int moreSteps)
{
    Outcome outcome;
    const bool tracing = envNumber("MONEY_MODEL_TRACE", 0) > 0;
    QElapsedTimer clock;
    clock.start();
    MoneyDay day(seed);
    if (tracing)
        qInfo().noquote()
            << QStringLiteral("seed %1: a new day in %2 ms").arg(seed).arg(clock.restart());
    const auto runStep = [&](const ActionEntry &entry, quint64 stepSeed) -> std::optional<bool> {
        day.acting = nullptr;
        day.freshRead = false;
        day.beginStep();
        outcome.steps.append({QLatin1String(entry.name), stepSeed});
        // Staff whose session expired sign in again before they go on.
        for (Till &till : day.tills) {
            if (!till.signedIn())
                await(signInAgain(till));
        }
        // The action runs until it ends, or until what it waits for is an answer held back: it
        // ends in a later step, once that answer is let through.
        auto run = std::make_shared<ActionRun>();
        const int heldBefore = day.heldAnswers();
        playAction(day, entry, std::make_shared<Rng>(stepSeed), run);
        const bool moved = day.waitFor([&] {
            return run->finished || (day.heldAnswers() > heldBefore && day.quiet());
        });
        // A step that found nothing to do changed nothing: it is not kept.
        const bool acted = run->finished ? run->acted : true;
        if (!moved || !run->error.isEmpty())
            outcome.broken = Broken { QStringLiteral("an action hung"),
                QStringLiteral("%1: %2").arg(QLatin1String(entry.name),
                    moved ? run->error : QStringLiteral("no progress")) };
        if (acted)
            ++mix[QLatin1String(entry.name)];
        if (!outcome.broken && !day.settle())
            outcome.broken = Broken { QStringLiteral("an action hung"),
                QStringLiteral("%1 left work running").arg(QLatin1String(entry.name)) };
        if (!outcome.broken && acted)
            outcome.broken = checkStep(day);
        if (lookedPast(outcome.broken))
            outcome.broken.reset();
        if (tracing && !day.note.isEmpty())
            qInfo().noquote() << QStringLiteral("     ") + day.note;
        day.note.clear();
        if (tracing)
            qInfo().noquote() << QStringLiteral("  %1 %2%3 (%4 ms) %5")
                                     .arg(outcome.steps.size())
                                     .arg(QLatin1String(entry.name),
                                         acted ? QString() : QStringLiteral(" -"))
                                     .arg(clock.restart())
                                     .arg(acted ? describeTills(day) : QString());
        if (outcome.broken) {
            outcome.brokenAt = int(outcome.steps.size() - 1);
            return std::nullopt;
        }
        if (!acted)
            outcome.steps.removeLast();
        return acted;
    };
    for (const Step &step : replay) {
        const ActionEntry *entry = actionNamed(step.action);
        if (entry && !runStep(*entry, step.seed))
            return outcome;
    }
    Rng choices(seed);
    for (int acted = 0, tries = 0; acted < moreSteps && tries < moreSteps * 40; ++tries) {
        const ActionEntry &entry = weightedAction(choices);
        const std::optional<bool> did = runStep(entry, choices.next());
        if (!did)
            return outcome;
        acted += *did ? 1 : 0;
    }
    outcome.broken = finishDay(day, seed);
    if (lookedPast(outcome.broken))
        outcome.broken.reset();
    if (tracing)
        qInfo().noquote() << QStringLiteral("  the end of the day (%1 ms)").arg(clock.restart())
                          << sequenceText(outcome.steps);
    if (outcome.broken)
        outcome.brokenAt = int(outcome.steps.size());
    return outcome;
}

// Drops steps while the sequence still breaks the same rule on the same orders: what is left
// shows the fault.
QList<Step> shorten(quint64 seed, QList<Step> steps, const Broken &broken)
{
    const auto stillBreaks = [&](const QList<Step> &candidate) {
        const Outcome outcome = runSequence(seed, candidate, 0);
        return outcome.broken && outcome.broken->invariant == broken.invariant
            && outcome.broken->subject == broken.subject;
    };
    for (qsizetype chunk = std::max<qsizetype>(1, steps.size() / 2); chunk >= 1;) {
        bool dropped = false;
        for (qsizetype start = 0; start < steps.size();) {
            QList<Step> candidate = steps;
            candidate.remove(start, std::min(chunk, steps.size() - start));
            if (stillBreaks(candidate)) {
                steps = candidate;
                dropped = true;
            } else {
                start += chunk;
            }
        }
        if (!dropped)
            chunk /= 2;
    }
    return steps;
}

QString report(quint64 seed, const Outcome &outcome, const QList<Step> &shortened)
{
    const QString where = outcome.brokenAt < outcome.steps.size()
        ? QStringLiteral("step %1 (%2)")
              .arg(outcome.brokenAt + 1)
              .arg(outcome.steps.at(outcome.brokenAt).action)
        : QStringLiteral("the end of the day");
    return QStringLiteral("money model: seed %1 broke \"%2\" at %3: %4\n"
                          "    QTest::newRow(\"%2, seed %1\") << quint64(%1) << QString(\"%5\");")
        .arg(seed)
        .arg(outcome.broken->invariant, where, outcome.broken->detail, sequenceText(shortened));
}

} // namespace

class TestMoneyModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Sequences the model once found a fault with, replayed as they were.
    void fixedSequences_data();
    void fixedSequences();
    // Fresh sequences from fixed seeds; MONEY_MODEL_SEEDS, MONEY_MODEL_STEPS and
    // MONEY_MODEL_FIRST_SEED run others.
    void randomSequences();
};

void TestMoneyModel::fixedSequences_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<QString>("steps");
    // MONEY_MODEL_REPLAY="<seed> <steps>" replays one printed sequence (with MONEY_MODEL_TRACE=1,
    // step by step).
    const QString replay = qEnvironmentVariable("MONEY_MODEL_REPLAY").trimmed();
    if (!replay.isEmpty()) {
        QTest::newRow("replayed") << replay.section(QLatin1Char(' '), 0, 0).toULongLong()
                                  << replay.section(QLatin1Char(' '), 1);
        return;
    }
    // Sent as an addition, not read back, then sent again as an order of its own.
    QTest::newRow("additions whose read failed, seed 322")
        << quint64(322)
        << QString("draft:13996140531667251810 settle:12876747076421129820 "
                   "load:14110133972815830267 close:7902596566039437439 "
                   "settle:10480863231112229230 close:14709663379103688901 "
                   "cash:17321228059498022770 tap:5132613815239337879 fault:4713035514771479661 "
                   "submit:6010839726679717229 submit:28127360244282450");
    // Paid in full at one till, then shown at the other with its price still due.
    QTest::newRow("a paid order's due, seed 319")
        << quint64(319)
        << QString("split:1841877251383992337 settle:21525625802234927 "
                   "close:14800659522434727369 pay:79119894291198878 close:7946164569081065003 "
                   "load:9270693379436516714");
    // Loaded with the guests' rounds still waiting: the ticket and the bill leave them out alike.
    QTest::newRow("a waiting round's due, seed 1")
        << quint64(1)
        << QString("load:17080745811590869470");
    // The split's bill unread: a second bill of the order is refused, not made in full again.
    QTest::newRow("an unread bill billed again, seed 1087")
        << quint64(1087)
        << QString("load:12125700358044120850 fault:2914117550420836879 "
                   "settle:5082129363283540690 close:10491870534108158021");
    // Settle while the party's split bill is open makes no second bill of the same orders.
    QTest::newRow("a party billed twice, seed 2036")
        << quint64(2036)
        << QString("lock:7470574585356640512 refund:5997304605053841172 draft:4428070630123728543 "
                   "submit:8233063120570801167 split:9858373091741004453 "
                   "fault:12381705131198702010 close:7980203731413838217 "
                   "draft:3967465335980476743 submit:16800311686289883216 "
                   "load:16855680060868187665 settle:11112522612957465687 "
                   "close:5623814974520856044 load:16158089254320785140");
    // A split after Settle bills the party once: no share is taken on a second bill.
    QTest::newRow("a party held beyond cost, seed 1221")
        << quint64(1221)
        << QString("draft:12284970114414279035 submit:586068612546686575 load:7963335414569495754 "
                   "settle:14594848500650725577 cancel:5883607918282437698 "
                   "fault:8204382409456644092 split:16314366660504779412 "
                   "share:14464605575344689608");
    // A round rejected after the order was paid: it was never charged.
    QTest::newRow("a rejected round kept, seed 1303")
        << quint64(1303)
        << QString("round:10038063434119976416 settle:12552062712105728473 "
                   "pay:5267148967744473467 close:11084457545489305749 round:11217148739417372888");
    // The noodles voided with their discount: the order costs the set alone.
    QTest::newRow("a voided dish's discount, seed 1281")
        << quint64(1281)
        << QString("load:17281432952586158551 void:10954502640373566216 load:10287442055795437001");
    // A discount, or a dish added, while the guests' rounds wait: the rounds stay on the order.
    QTest::newRow("a waiting round after a discount, seed 3001")
        << quint64(3001) << QString("load:17712503022470118320 benefit:759479441290186292");
    QTest::newRow("a waiting round after an addition, seed 3052")
        << quint64(3052)
        << QString("load:9742679325115413781 tap:9434505183495413066 submit:1266325825887934988");
    // A code's ten percent while the guests' rounds wait: taken off what the order charges now.
    QTest::newRow("a rate beside a waiting round, seed 11087")
        << quint64(11087) << QString("load:15630261654631431653 benefit:12580089829119919428");
    // Ten percent off the order by hand there: the same.
    QTest::newRow("a percentage beside a waiting round, seed 11087")
        << quint64(11087) << QString("load:15630261654631431653 benefit:17");
    // A set with a priced part gifted once its round was accepted: the whole line is free.
    QTest::newRow("a set gifted whole, seed 4029")
        << quint64(4029)
        << QString("round:18009188416706404032 load:4049823660175738377 "
                   "benefit:11498628044018317641");
    // A draft whose create lost every answer, then a dish tapped: one order, the dish refused
    // until the create is known. (Chosen, not found: a search over the sub-seeds of these five
    // actions, so that the model fails when the draft forgets its unconfirmed create.)
    QTest::newRow("a draft in doubt, seed 778")
        << quint64(778)
        << QString("draft:7024741655398005537 fault:464897495181823272 "
                   "submit:5203352949413907616 tap:7775307933699365073 "
                   "submit:6305883778920719927");
    // An addition whose answers were lost, then another dish: the order gets the first once.
    QTest::newRow("an addition in doubt, seed 28943")
        << quint64(28943)
        << QString("load:5434576039214491794 fault:16733688666729361495 tap:5731277375631912097 "
                   "submit:7690523295015150350 tap:15162677975570373653 "
                   "submit:12331181110658179208");
    // A party bill paid by code while another terminal added a dish to one of its orders:
    // nothing is called paid while that order owes the dish.
    QTest::newRow("a party bill paid while an order of it grew, seed 33176")
        << quint64(33176)
        << QString("settle:7911808470012218643 pay:13100928579211441033 "
                   "elsewhere:13671217098798708112");
    // The guests' round on one order of a party waits while the party pays: the party stays
    // open, so the round can be charged once accepted.
    QTest::newRow("a party closed beside a waiting round, seed 1523")
        << quint64(1523)
        << QString("guests:7015391268422090255 settle:12805157921488501498 "
                   "pay:13051346598460479147");
    // A refund on one order of a party paid by shares gives back no more than its own part.
    QTest::newRow("a refund of one order of a party, seed 753")
        << quint64(753)
        << QString("split:1232920933680039925 share:4384458371440542617 "
                   "share:9108301137202959803 share:2191391444934450330 "
                   "share:9172110671880633574 refund:6460229361389870417");
    // A draft whose order read failed once when Settle closed, then a dish and Settle again: the
    // dish Settle sent is not shown unsent. (Chosen, not found: sub-seeds picked so that the
    // same till acts and one read is refused.)
    QTest::newRow("a remembered draft's dish sent by Settle, seed 170")
        << quint64(170)
        << QString("draft:1 settle:1 fault:76 close:2 tap:3 settle:1");
    // A dish added to the loaded order, then Settle on that order from the Orders tab: the dish
    // is not dropped.
    QTest::newRow("an unsent dish beside Settle from the Orders tab, seed 751")
        << quint64(751)
        << QString("load:17292931867799059227 settle-own:16424470205431480868 "
                   "pay:4676219744367573841");
    // A draft paid while every read of its new order was lost: the next Settle completes it.
    // (Chosen, not found, as the row above.)
    QTest::newRow("a remembered draft paid unread, seed 170")
        << quint64(170)
        << QString("draft:1 settle:1 fault:41 pay:5 close:2 settle:1");
    // A code for the party's bill that the guest never paid: the bill still asks the party's
    // amount, and the ticket of one of its orders says so.
    QTest::newRow("a failed party payment's due, seed 342")
        << quint64(342)
        << QString("settle:5137639912627226666 pay:6105565115813981768 "
                   "provider:10446927817113126510 load:12226896658148864735");
    // A share of the party's split still pending, then a party order loaded: the bill is split
    // already, so the ticket asks that order's own part, as once a share is paid.
    QTest::newRow("a pending party share's due, seed 442")
        << quint64(442)
        << QString("split:3482434330014668877 share:10214364784803151170 "
                   "load:17165777434145241893");
    // Paid for what it cost then, grown since at another terminal, then loaded: the ticket asks
    // what the order's record still owes, not what its lines cost.
    QTest::newRow("a part-paid order's due, seed 894")
        << quint64(894)
        << QString("settle:7438965496275807782 draft:332585392018497135 pay:13238229334632624822 "
                   "settle:5066001382907563516 pay:16662791519775834141 "
                   "provider:7810545721927628823 elsewhere:13226931849658787428 "
                   "close:4848692514718173904 split:6338349826762749499 "
                   "share:18107350785636718307 share:11852851970826654963 "
                   "load:7264329285647461069");
    // One share of the party's split paid, then a party order loaded: the ticket asks that
    // order's own part of what is left, not the party's.
    QTest::newRow("a party order's own due, seed 1551")
        << quint64(1551)
        << QString("load:9933425331565026941 split:1338496333075309048 "
                   "share:14525825624415147330 load:16778227967940540638");
    // A paid order grown at another terminal, split by item: the bill lists only what it still
    // owes, so no share asks nothing or less.
    QTest::newRow("a split by item of what a paid order owes, seed 32943")
        << quint64(32943)
        << QString("settle:10634735480202026761 pay:15043904600122854931 "
                   "elsewhere:8008084984924994071 provider:6176434963750161718 "
                   "close:8927196656746398087 load:8179601903679607136 "
                   "split-items:14322967727889293320");
    // A split's bill had collected when a round was accepted: the ticket owes both.
    QTest::newRow("a round accepted beside an open bill, seed 9018")
        << quint64(9018)
        << QString("refund:3480168607956970378 split:5481086338746905727 "
                   "share:3104065713855803698 close:5025725366716912530 "
                   "round:11654766830282490977 load:3437755803057951983");
    // A split by item of an order with a gifted dish: the free dish alone is no share.
    QTest::newRow("a group of a gifted dish, seed 385")
        << quint64(385)
        << QString("load:9375332513320778001 benefit:4577142249326879946 "
                   "split-items:11914608767008497808");
    // A party bill's code paid after another terminal added to one of its orders, the reads
    // after the payment turned away: nothing is called paid until a read tells.
    QTest::newRow("a grown party bill paid unread, seed 33176")
        << quint64(33176)
        << QString("settle:7911808470012218643 pay:13100928579211441033 "
                   "elsewhere:13671217098798708112 reads-refused:1 provider:1 check:1");
    // The last share of a party order's split from the ticket, a round of that order accepted
    // after the first share, the reads after the share turned away: the ticket keeps the order.
    // (Chosen, not found: sub-seeds picked so that the round is that order's and accepted.)
    QTest::newRow("a split's last share unread beside an accepted round, seed 753")
        << quint64(753)
        << QString("guests:3 load:6 split:2 share:4384458371440542617 "
                   "share:9108301137202959803 round:34 reads-refused:1 "
                   "share:2191391444934450330 share:9172110671880633574");
    // A party bill paid while a round of the party waits, the reads after the payment turned
    // away; Settle again finds the order paid: the party stays open for the round, and staff
    // are told. (Chosen, not found, as the row above.)
    QTest::newRow("a party order found paid beside a waiting round, seed 753")
        << quint64(753)
        << QString("guests:1 load:6 settle:1 reads-refused:1 pay:1 close:1 settle:1");
    // As "a remembered draft paid unread", but Settle's second read of the order is turned
    // away: its first read already found the order paid, and Settle completes it on that.
    // (Chosen, not found, as that row.)
    QTest::newRow("a remembered draft found paid, its reread refused, seed 170")
        << quint64(170)
        << QString("draft:1 settle:1 fault:41 pay:5 close:2 late:14 settle:1 fault:170 "
                   "release:3");
    // A cash movement recorded whose answers were lost, its dialog closed, the till locked and
    // signed in again by the same staff member, then the same movement pressed again: the drawer
    // records it once. (Chosen, not found: sub-seeds picked so that two answers of the movement
    // are lost, the manager's till moves the cash and locks, and the last answer comes.)
    QTest::newRow("a cash movement in doubt across a lock, seed 5")
        << quint64(5) << QString("fault:37 cash:4 close:1 lock:1 cash-again:1");
    // A share's payment met a failure of the server, then the share is collected again the
    // same way: the payment goes under its first key.
    QTest::newRow("a share in doubt collected again, seed 271")
        << quint64(271)
        << QString("load:16615041217409642534 split:5073841416290658368 "
                   "fault:17041602360648206025 share:9584749183959381630 "
                   "share:2883856310907794427");
    // A refund whose answer was lost, held by the service until staff hand the cash back: the
    // dialog asks for it again under its first key.
    QTest::newRow("a held refund in doubt asked again, seed 16")
        << quint64(16) << QString("refund:15255199508981365032");
    // A cashier's ticket read an order, then the other terminal started a code payment of it,
    // then the cashier voids a dish: the order is read first and the void stops there, before
    // the form and the manager. (Chosen, not found: sub-seeds picked so that the same order is
    // opened at both terminals, paid by code, and the manager would approve.)
    QTest::newRow("a void beside a payment started elsewhere, seed 1")
        << quint64(1) << QString("load:5 settle:10 pay:8 void:4");
    // A split by item, then a dish added to the order at another terminal: the split is undone,
    // and the bill asks what the order costs now.
    QTest::newRow("a split by item of an order that grew, seed 1")
        << quint64(1) << QString("split-items:1 elsewhere:1 share:1");
    // Settle open on an order that waits for its payment while the other till cancels it: the
    // bill of a cancelled order takes no money.
    QTest::newRow("a bill of an order cancelled meanwhile, seed 1")
        << quint64(1) << QString("collect:1 cancel:4 pay:1");
    // Till A's payment turned away unmade while till B takes the same bill: A's dialog claims
    // only a payment the service holds under A's own key.
    QTest::newRow("a payment turned away while the other till pays, seed 4")
        << quint64(4) << QString("contend:4328743773848956139");
    // A refund of one order of a party asks no more than that order's part of the payment.
    QTest::newRow("a refund of a party order's part, seed 13")
        << quint64(13)
        << QString("contend:12899343532007903606 close:17438349390811329910 "
                   "refund:162390943829757629");
    // A refund of C04's part in doubt across a restart, then one of C03's part at the other
    // till: each is its own order's, whichever step finds it made.
    QTest::newRow("refunds of a party payment's parts made late, seed 22")
        << quint64(22)
        << QString("load:1275467193988750279 settle:17384207103821056661 pay:6808554787867752031 "
                   "settled-elsewhere:4717342041288480792 close:9170705254975189609 "
                   "refund:17976189777981358682 fault:4233267470191269217 "
                   "refund-done:14341832744451177539 refund-done:11154594252309853055 "
                   "restart:12645396545679181056 refund:18279741075387065831 "
                   "close:13008608321855558893 refund:726893042483476582 "
                   "close:6691090055826996669 refund:12905624260217616940 "
                   "refund-done:8511738520139495963");
    // A stale read of C01 from before its split bill: the bill Settle asks for then is refused,
    // which the till could not foresee.
    QTest::newRow("a bill asked after a stale read, seed 77")
        << quint64(77)
        << QString("refund:15193343752519811632 benefit-off:4845588151912806793 "
                   "settle-own:2917602683562782472 stale:16891762053691851460 "
                   "close:14947685945115188153 split:6339040233436906526 "
                   "share:4910878786152504222 guest-order:16504280261745963412 "
                   "close:17226129499100410568 refund:14853746326509107864 "
                   "close:12427161528046997367 settle:11450878522763315974");
}

void TestMoneyModel::fixedSequences()
{
    QFETCH(quint64, seed);
    QFETCH(QString, steps);
    const Outcome outcome = runSequence(seed, parseSequence(steps), 0);
    if (outcome.broken)
        QFAIL(qPrintable(report(seed, outcome, outcome.steps)));
}

void TestMoneyModel::randomSequences()
{
    QList<quint64> seeds;
    const quint64 first = quint64(envNumber("MONEY_MODEL_FIRST_SEED", 1));
    for (qint64 i = 0; i < envNumber("MONEY_MODEL_SEEDS", 24); ++i)
        seeds.append(first + quint64(i));
    const int length = int(envNumber("MONEY_MODEL_STEPS", 20));
    QStringList failures;
    QSet<QString> shortenedRules;
    int played = 0;
    for (const quint64 seed : std::as_const(seeds)) {
        const Outcome outcome = runSequence(seed, {}, length);
        if (++played % 100 == 0)
            qInfo().noquote() << QStringLiteral("money model: %1 sequences played").arg(played);
        if (!outcome.broken)
            continue;
        // The first sequence to break a rule is shortened; later ones print as they ran.
        const QList<Step> upTo = outcome.steps.mid(0, outcome.brokenAt + 1);
        const bool first = !shortenedRules.contains(outcome.broken->invariant);
        shortenedRules.insert(outcome.broken->invariant);
        const QList<Step> shortened = first ? shorten(seed, upTo, *outcome.broken) : upTo;
        failures.append(report(seed, outcome, shortened)
                        + QStringLiteral("\n    (sequence %1 of this run)").arg(played));
        qWarning().noquote() << failures.last();
    }
    printMix();
    if (!failures.isEmpty())
        QFAIL(qPrintable(QStringLiteral("%1 of %2 sequences broke a money rule:\n%3")
                             .arg(failures.size())
                             .arg(seeds.size())
                             .arg(failures.join(QLatin1Char('\n')))));
}

QTEST_MAIN(TestMoneyModel)
#include "tst_money_model.moc"
