#include "print/printer.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "logging/relay.h"
#include "print/cobol_codes.h"
#include "print/pcl.h"
#include "print/printer_info.h"
#include "print/spooler.h"

namespace print {

namespace {

const char* OrNothing(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

Printer::Printer(std::atomic<int>& lastSpoolErrNo) : lastSpoolErrNo_(lastSpoolErrNo) {
    QX_LOG_DEBUG("Printer::Printer - this:%p", static_cast<void*>(this));
}

Printer::~Printer() {
    QX_LOG_DEBUG("Printer::~Printer - this:%p", static_cast<void*>(this));
    FreePrinterInfo();
}

const char* Printer::GetOption(const char* name) const {
    for (const auto& [key, value] : options_) {
        if (key == name) {
            return value.c_str();
        }
    }
    return nullptr;
}

void Printer::ClearOptions() {
    options_.clear();
}

void Printer::AddOption(const char* name, const std::string& value) {
    // A name set again replaces its value, as the print system keeps one.
    for (auto& [key, existing] : options_) {
        if (key == name) {
            existing = value;
            return;
        }
    }
    options_.emplace_back(name, value);
}

void Printer::Unbind() {
    name_.clear();
    port_.clear();
    ClearOptions();
    hasOptions_ = false;
}

bool Printer::populatePrinterInfo(const char* name) {
    int error = 0;
    std::optional<Destination> dest = FindDestination(name, &error);
    if (!dest) {
        lastSpoolErrNo_.store(error);
        return false;
    }
    if (!dest->bindable) {
        return false;
    }
    // Open jobs stay: a page never loses a job it has written to.
    Unbind();
    name_ = std::move(dest->name);
    port_ = std::move(dest->port);
    hasOptions_ = true;
    return true;
}

Job* Printer::GetJob_(unsigned jobId) {
    if (name_.empty()) {
        populatePrinterInfo(nullptr);
        if (name_.empty()) {
            return nullptr;
        }
    }
    if (jobId >= 1 && jobId <= kSlotCount) {
        return jobs_[jobId - 1].get();
    }
    if (!pending_) {
        pending_ = OpenPrinter_(false, false);
    }
    return pending_.get();
}

std::unique_ptr<Job> Printer::OpenPrinter_(bool isRaw, bool startDoc) {
    QX_LOG_DEBUG("Printer::OpenPrinter - isRaw:%s, startDoc:%s", isRaw ? "true" : "false",
                 startDoc ? "true" : "false");
    std::string destination = name_.empty() ? getDefaultPrinter() : name_;
    if (preferred_ && !preferred_->printer.empty()) {
        int error = 0;
        std::optional<Destination> found = FindDestination(preferred_->printer.c_str(), &error);
        if (!found) {
            lastSpoolErrNo_.store(error);
            return nullptr;
        }
        destination = std::move(found->name);
    }
    if (destination.empty()) {
        return nullptr;
    }
    std::string path = CreateSpoolFile(destination);
    if (path.empty()) {
        return nullptr;
    }
    auto job = std::make_unique<Job>(isRaw, path, destination, this);
    unsigned written = 0;
    if (isRaw) {
        const char* setup = std::getenv("RUVENA_PRINTER_SETUP");
        if (setup != nullptr && *setup != '\0') {
            QX_LOG_DEBUG("invio sequenza custom: %s", setup);
            job->WriteOnPrinter(setup, static_cast<unsigned>(std::strlen(setup)), &written);
        }
    } else {
        const std::string header = initPCL("Documento");
        if (!job->WriteOnPrinter(header.data(), static_cast<unsigned>(header.size()), &written)) {
            return nullptr;
        }
    }
    return job;
}

std::unique_ptr<Job> Printer::StartCurrentJob() {
    QX_LOG_DEBUG("Printer::StartCurrentJob - this:%p", static_cast<void*>(this));
    if (!pending_ || !pending_->OpenDocument(title_, std::string())) {
        return nullptr;
    }
    title_.clear();
    return std::move(pending_);
}

unsigned Printer::SetJob_(unsigned jobId) {
    QX_LOG_DEBUG("Printer::SetJob - this:%p, jobId:%d", static_cast<void*>(this),
                 static_cast<int>(jobId));
    if (jobId == kUnbindJob) {
        Unbind();
        currentJob_ = 0;
        return kUnbindJob;
    }
    for (const auto& job : jobs_) {
        if (job && job->GetId() == jobId) {
            return jobId;
        }
    }
    return 0;
}

int Printer::SetProperty(const char* printerName, unsigned jobId, short copies, short orientation,
                         short printQuality, short duplex, short collate, short paperSize,
                         short source, short color, const char* title) {
    QX_LOG_DEBUG(
        "Printer::SetProperty - this:%p, printerName:'%s', copies:%hd, orientation:%hd, "
        "printQuality:%hd, duplex:%hd, collate:%hd, paperSize:%hd, source:%hd, color:%hd, "
        "pTitle:'%s'",
        static_cast<void*>(this), OrNothing(printerName), copies, orientation, printQuality, duplex,
        collate, paperSize, source, color, OrNothing(title));
    if (jobId == 0) {
        // Binding only replaces the destination: the pending job goes, the
        // open jobs stay.
        pending_.reset();
        Unbind();
        if (!populatePrinterInfo(printerName)) {
            return 0;
        }
    }
    ClearOptions();
    hasOptions_ = true;
    if (copies != 0) {
        AddOption("copies", std::to_string(copies));
    }
    // The runtime's orientation codes: 1 portrait, 2 landscape.
    if (orientation == 1) {
        AddOption("orientation-requested", "3");
    } else if (orientation == 2) {
        AddOption("orientation-requested", "4");
    }
    if (duplex == 2) {
        AddOption("sides", "DuplexTumble");
    } else if (duplex == 3) {
        AddOption("sides", "DuplexNoTumble");
    }
    if (paperSize != 0) {
        if (const char* media = cobolValueToPaper(paperSize)) {
            AddOption("media", media);
        }
    }
    return 1;
}

void Printer::ResetPrinterInfo(bool keepOpenJob) {
    if (keepOpenJob) {
        SetProperty(nullptr, currentJob_, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    } else {
        FreePrinterInfo();
    }
}

void Printer::FreePrinterInfo() {
    for (auto& job : jobs_) {
        if (job) {
            job->AbortPrint();
            job.reset();
        }
    }
    pending_.reset();
    preferred_.reset();
    Unbind();
    title_.clear();
    currentJob_ = 0;
}

int Printer::GetSpoolError(unsigned jobId) const {
    if (jobId >= 1 && jobId <= kSlotCount && jobs_[jobId - 1] && jobs_[jobId - 1]->GetError()) {
        return jobs_[jobId - 1]->GetError();
    }
    return lastSpoolErrNo_.load();
}

int Printer::SetJobStatus(const char* printerName, unsigned jobId, unsigned jobCmd) {
    QX_LOG_DEBUG("Printer::SetJobStatus - this:%p, printerName:'%s', jobId:%u, jobCmd:%u",
                 static_cast<void*>(this), OrNothing(printerName), jobId, jobCmd);
    return 0;
}

void Printer::SetSlot(unsigned index, std::unique_ptr<Job> job) {
    if (index < kSlotCount) {
        jobs_[index] = std::move(job);
    }
}

std::unique_ptr<Job> Printer::TakeSlot(unsigned index) {
    return index < kSlotCount ? std::move(jobs_[index]) : nullptr;
}

Job* Printer::PclJob(unsigned jobId) {
    Job* job = GetJob_(jobId);
    return job != nullptr && !job->IsRaw() ? job : nullptr;
}

int Printer::SetFont(unsigned jobId, const std::string&, unsigned, int, int) {
    return PclJob(jobId) != nullptr ? 0 : 1;
}

int Printer::SetStdFont(unsigned jobId, int) {
    return PclJob(jobId) != nullptr ? 0 : 1;
}

int Printer::SetLinesPerPage(unsigned jobId, unsigned) {
    Job* job = PclJob(jobId);
    return job != nullptr ? job->GetLineHeight() : 0;
}

int Printer::SetPageColumn(unsigned jobId, unsigned, unsigned, unsigned, unsigned,
                           const std::string&, unsigned, bool, bool, unsigned char,
                           unsigned char alignment, bool transparent) {
    if (Job* job = PclJob(jobId)) {
        job->AddPageColumn(alignment, transparent);
    }
    return 1;
}

int Printer::SetDataColumn(unsigned jobId, unsigned position) {
    if (Job* job = PclJob(jobId)) {
        job->InsertDataColumn(static_cast<int>(position));
    }
    return 1;
}

int Printer::ClearPageColumn(unsigned jobId) {
    if (Job* job = PclJob(jobId)) {
        job->ClearPageColumns();
    }
    return 1;
}

int Printer::ClearDataColumn(unsigned jobId) {
    if (Job* job = PclJob(jobId)) {
        job->FreeData();
    }
    return 1;
}

int Printer::SetMargins(unsigned jobId, int unitType, int left, int top, int right, int bottom) {
    QX_LOG_DEBUG(
        "Printer::SetMargins - this:%p, jobId:%d, unitType:%d, left:%d, top:%d, right:%d, "
        "bottom:%d",
        static_cast<void*>(this), static_cast<int>(jobId), unitType, left, top, right, bottom);
    assert(jobId <= kSlotCount);
    PclJob(jobId);
    return 1;
}

int Printer::GetMargins(unsigned jobId, int* units, int* top, int* left, int* right, int* bottom) {
    QX_LOG_DEBUG("Printer::GetMargins - this:%p, jobId:%u", static_cast<void*>(this), jobId);
    Job* job = PclJob(jobId);
    if (job == nullptr) {
        return 0;
    }
    *units = 4;
    *top = job->top;
    *left = job->left;
    *right = job->right;
    *bottom = job->bottom;
    return 1;
}

int Printer::GetPageLayout(unsigned jobId, double*, double*) {
    QX_LOG_DEBUG("Printer::GetPageLayout - this:%p, jobId:%u", static_cast<void*>(this), jobId);
    PclJob(jobId);
    return 0;
}

int Printer::CreateBrush(unsigned jobId, int, unsigned) {
    QX_LOG_DEBUG("Printer::CreateBrush - this:%p, jobId:%u", static_cast<void*>(this), jobId);
    return PclJob(jobId) != nullptr ? 0 : 1;
}

int Printer::CreatePen(unsigned jobId, int, int, unsigned) {
    QX_LOG_DEBUG("Printer::CreatePen - this:%p, jobId:%u", static_cast<void*>(this), jobId);
    return PclJob(jobId) != nullptr ? 0 : 1;
}

}  // namespace print
