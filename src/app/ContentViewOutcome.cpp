// The banner at the top of the window that says how the last run ended.
#include "ContentView.h"
#include "config/DestinationTitle.h"

#include <QApplication>

namespace vellora {

namespace {

OutcomeBanner::Tone toneOf(FlowOutcome::Kind kind)
{
    switch (kind) {
    case FlowOutcome::Kind::completed:
        return OutcomeBanner::Tone::success;
    case FlowOutcome::Kind::completedWithSomethingLeft:
        return OutcomeBanner::Tone::caution;
    case FlowOutcome::Kind::notStarted:
    case FlowOutcome::Kind::failed:
        return OutcomeBanner::Tone::failure;
    case FlowOutcome::Kind::stopped:
    case FlowOutcome::Kind::declined:
        break;
    }
    return OutcomeBanner::Tone::neutral;
}

} // namespace

void ContentView::renderOutcome()
{
    const auto& outcome = m_model->outcome();
    // A question the user answered no needs no word.
    if (!outcome || m_model->isBusy() || outcome->kind == FlowOutcome::Kind::declined
        || outcome == m_dismissedOutcome) {
        m_outcomeBanner->hide();
        return;
    }
    const bool hasDetails = outcome->kind == FlowOutcome::Kind::failed || outcome->kind == FlowOutcome::Kind::notStarted
        || outcome->kind == FlowOutcome::Kind::completedWithSomethingLeft;
    m_outcomeBanner->present(toneOf(outcome->kind),
        QString::fromStdString(outcome->titleNaming(destinationTitle(m_model->configuration().destination))),
        QString::fromStdString(outcome->detail), hasDetails ? tr("Show Details") : QString());
}

QWidget* ContentView::outcomeToFocus()
{
    const auto& outcome = m_model->outcome();
    if (!m_outcomeBanner->isVisibleTo(this) || !outcome || outcome == m_focusedOutcome)
        return nullptr;
    m_focusedOutcome = outcome;
    return m_outcomeBanner->focusTarget();
}

void ContentView::focusOutcomeWhenInSight()
{
    // With the sheet still open, the focus moves once it closes.
    if (m_progressSheet->isVisible() || QApplication::activeModalWidget())
        return;
    if (QWidget* target = outcomeToFocus())
        target->setFocus(Qt::OtherFocusReason);
}

} // namespace vellora
