#pragma once

#include "FlowOutcome.h"
#include "RunReporter.h"
#include "RunServices.h"
#include "config/SyncConfiguration.h"
#include "engine/SyncEngine.h"

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace vellora {

/// What one run works with, resolved once as it starts: its configuration and engine (which
/// sends every run to a server through one connection), its services, how it reports, and its
/// stop, which ends the running child and every later step.
class RunContext {
public:
    RunContext(SyncConfiguration configuration, RunServices services, std::shared_ptr<RunEvents> events);
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    const SyncConfiguration& configuration() const { return m_engine.configuration(); }
    const RunServices& services() const { return m_services; }
    SyncEngine& engine() { return m_engine; }
    RunReporter& report() { return m_report; }
    /// The clock's time now.
    std::int64_t now() const { return m_services.clock(); }

    /// Shared with whoever started the run: a stop may be asked for from any thread.
    std::stop_source stopSource() const { return m_stop; }
    std::stop_token stopToken() const { return m_stop.get_token(); }
    bool isStopped() const { return m_stop.stop_requested(); }
    /// Throws the cancellation once a stop was asked for: a stop that came after the work it
    /// meant to end still wins.
    void throwIfStopped() const;

    /// What the destination's history holds now.
    DestinationHistory destinationHistory() const;
    /// Applies `change` to the destination's history as stored now, and saves it.
    void updateDestinationHistory(const std::function<void(DestinationHistory&)>& change);

    /// How a run named `flow` ("Check") that `failure` ended early ends: stopped by the user or
    /// failed with the error's message, which the log gets as its last line and the status as
    /// its title.
    FlowOutcome endEarly(const std::string& flow, const std::exception_ptr& failure);

private:
    RunServices m_services;
    std::stop_source m_stop;
    SyncEngine m_engine;
    RunReporter m_report;
};

/// A run that whoever started it can stop.
class Run {
public:
    std::stop_source stopSource() const { return m_context.stopSource(); }

protected:
    Run(SyncConfiguration configuration, RunServices services, std::shared_ptr<RunEvents> events)
        : m_context(std::move(configuration), std::move(services), std::move(events))
    {
    }

    RunContext m_context;
};

} // namespace vellora
