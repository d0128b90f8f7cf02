#include "wtc/session.h"

#include <algorithm>

#include "wtc/worker.h"

namespace wtc {

Session::Identity Session::GetIdentity() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return identity_;
}

void Session::SetIdentity(const Identity& identity) {
    std::lock_guard<std::mutex> guard(mutex_);
    identity_ = identity;
}

Session::ClientProgram Session::GetClientProgram() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return clientProgram_;
}

void Session::SetClientProgram(const ClientProgram& program) {
    std::lock_guard<std::mutex> guard(mutex_);
    clientProgram_ = program;
}

std::shared_ptr<Worker> Session::FindWorker(unsigned short id) const {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = workers_.find(id);
    return it == workers_.end() ? nullptr : it->second;
}

void Session::AddWorker(unsigned short id, std::shared_ptr<Worker> worker) {
    std::lock_guard<std::mutex> guard(mutex_);
    workers_[id] = std::move(worker);
}

bool Session::RemoveWorker(unsigned short id, const Worker* worker) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = workers_.find(id);
    if (it != workers_.end() && it->second.get() == worker) {
        workers_.erase(it);
        return true;
    }
    auto retired = std::find_if(retired_.begin(), retired_.end(),
                                [worker](const auto& held) { return held.get() == worker; });
    if (retired == retired_.end()) {
        return false;
    }
    retired_.erase(retired);
    return true;
}

bool Session::RetireWorker(unsigned short id, const Worker* worker) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = workers_.find(id);
    if (it == workers_.end() || it->second.get() != worker) {
        return false;
    }
    retired_.push_back(std::move(it->second));
    workers_.erase(it);
    return true;
}

std::vector<std::shared_ptr<Worker>> Session::TakeWorkers() {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<std::shared_ptr<Worker>> taken;
    for (auto& [id, worker] : workers_) {
        taken.push_back(std::move(worker));
    }
    workers_.clear();
    for (auto& worker : retired_) {
        taken.push_back(std::move(worker));
    }
    retired_.clear();
    return taken;
}

size_t Session::WorkerCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return workers_.size();
}

Session* wtcCreateSession(http::Connection* connection) {
    connection->SetData(std::make_unique<Session>());
    return static_cast<Session*>(connection->GetData());
}

Session* wtcGetSession(http::Connection* connection) {
    return connection == nullptr ? nullptr : dynamic_cast<Session*>(connection->GetData());
}

}  // namespace wtc
