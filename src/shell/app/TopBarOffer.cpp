/*
 * Asks whether the title should go into the desktop's panel, and acts on the answer. The timer
 * leads to offerIfWanted(), which tries GNOME first and then the added desktops, and shows one
 * question. While asking_ is set, the notification's signals belong to that question, and
 * askedOther_ tells whose it is (null for GNOME). A desktop that is not ready sends control back
 * to the timer until the retries run out.
 */
#include "shell/app/TopBarOffer.h"

namespace zorvik {

namespace {

// The notification's actions: key and text of each.
QStringList offerActions() {
    // A flat list of key and text in turn; the keys must match those compared in the actionInvoked
    // handler. "default" is the key for a click on the notification itself.
    return {QStringLiteral("default"),  QStringLiteral("Настройки"), QStringLiteral("enable"),
            QStringLiteral("Включить"), QStringLiteral("later"),     QStringLiteral("Не сейчас")};
}

}  // namespace

TopBarOfferKind topBarOffer(const ShellExtensionStatus& status, RememberedAnswers::Answer answer) {
    if (!status.shell || !status.installed || answer != RememberedAnswers::Answer::none)
        return TopBarOfferKind::none;
    if (status.shown()) return TopBarOfferKind::none;
    // Tested before `state`, which is looked at only for an extension the shell knows. Installed
    // but unknown gives atNextLogin; known with state 3 gives none.
    if (!status.known) return TopBarOfferKind::atNextLogin;
    // An extension the shell found broken (3) or too old (4) cannot be turned on.
    if (status.state == 3 || status.state == 4) return TopBarOfferKind::none;
    return TopBarOfferKind::now;
}

TopBarOffer::TopBarOffer(GnomeShellExtension& extension, RememberedAnswers& answers,
                         DesktopNotification& notification,
                         std::function<bool()> presenterConnected,
                         std::function<void()> openSettings)
    : extension_(extension),
      answers_(answers),
      notification_(notification),
      presenterConnected_(std::move(presenterConnected)),
      openSettings_(std::move(openSettings)) {
    delay_.setSingleShot(true);
    delay_.setInterval(delayMs);
    connect(&delay_, &QTimer::timeout, this, &TopBarOffer::offerIfWanted);
    connect(&notification_, &DesktopNotification::actionInvoked, this, [this](const QString& key) {
        if (!asking_) return;
        if (key == QLatin1String("enable")) {
            // Copied first, because answered() resets askedOther_. The answer is remembered before
            // the widget is switched on, so a failure there does not bring the question back.
            PanelWidgetOffer* other = askedOther_;
            answered(RememberedAnswers::Answer::accepted);
            const QString message =
                other ? other->accept() : GnomeTopBar::resultMessage(extension_.enable());
            // asking_ is already false here, so closing this message is not taken for an answer.
            if (!message.isEmpty()) notification_.show(message, QString());
        } else if (key == QLatin1String("later")) {
            answered(RememberedAnswers::Answer::declined);
        } else if (key == QLatin1String("default")) {
            // Not an answer (nor is the close that follows): the settings hold the same choice.
            asking_ = false;
            if (openSettings_) openSettings_();
        }
    });
    // No notification server yet: nothing was asked. (A question whose answer came too late
    // may be on the screen all the same: it is not asked twice.)
    connect(&notification_, &DesktopNotification::serverMissing, this, [this] {
        if (!asking_) return;
        asking_ = false;
        askedOther_ = nullptr;
        askAgainLater();
    });
    connect(&notification_, &DesktopNotification::closed, this,
            [this](DesktopNotification::Closed reason) {
                // A button's handler has cleared asking_ by the time its notification closes, so
                // an acceptance is not overwritten with a refusal. Closing for another reason
                // remembers nothing.
                if (asking_ && reason == DesktopNotification::Closed::dismissed)
                    answered(RememberedAnswers::Answer::declined);
                asking_ = false;
            });
}

void TopBarOffer::start() {
    delay_.start();
}

void TopBarOffer::offerIfWanted() {
    delay_.stop();  // asked now: not again by the timer
    if (asking_ || (presenterConnected_ && presenterConnected_())) return;
    const auto kind = topBarOffer(extension_.status(), answers_.answer(desktop));
    if (kind == TopBarOfferKind::none) {
        bool notReady = false;
        for (PanelWidgetOffer* other : others_) {
            const auto question = other->question(answers_.answer(other->desktop()));
            if (!question) {
                // Asked right after question(), whose last result it describes. It counts only if
                // no desktop has a question: one that does ends the loop.
                notReady = notReady || other->notReadyYet();
                continue;
            }
            asking_ = true;
            askedOther_ = other;
            notification_.show(question->summary, question->body, offerActions());
            return;
        }
        if (notReady) askAgainLater();
        return;
    }
    // Set before show(), so that a signal raised during the call already finds the question open.
    asking_ = true;
    askedOther_ = nullptr;
    QString body =
        QStringLiteral("Zorvik покажет CPU, GPU, ОЗУ и SSD прямо в верхней панели GNOME.");
    if (kind == TopBarOfferKind::atNextLogin)
        body += QStringLiteral(" Загрузка появится там после следующего входа в систему.");
    notification_.show(QStringLiteral("Показывать загрузку в верхней панели?"), body,
                       offerActions());
}

void TopBarOffer::askAgainLater() {
    // Both causes, a missing server and an unready panel, draw on the same count: 20 retries of
    // 3000 ms make 60 seconds after the first check.
    if (retriesLeft_ <= 0) return;
    --retriesLeft_;
    delay_.start(retryMs);
}

void TopBarOffer::answered(RememberedAnswers::Answer answer) {
    asking_ = false;
    // askedOther_ picks the key the answer is stored under, so it is reset only afterwards.
    answers_.remember(askedOther_ ? askedOther_->desktop() : desktop, answer);
    askedOther_ = nullptr;
}

}  // namespace zorvik
