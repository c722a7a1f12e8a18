#include "workflow/checks/CheckAttributesFunctor.h"

#include "base/runtime/StrUtil.h"

RefPtr<CheckAttributesFunctor> CheckAttributesFunctor::Create(CheckAttributesView* view,
                                                             const CheckAttributesThread::Options& options) {
    AppParams* params = GetAppParams();
    if (!view || !params) return nullptr;
    return RefPtr<CheckAttributesFunctor>(new CheckAttributesFunctor(view, params, options));
}

AttributeCheckFactory CheckAttributesFunctor::DefaultFactory() {
    return [](IMainWindow* window) -> RefPtr<ICheckAttributesFunctor> {
        RefPtr<CheckAttributesView> view(new CheckAttributesView(window));
        return Create(view.Get());
    };
}

CheckAttributesFunctor::CheckAttributesFunctor(CheckAttributesView* view, AppParams* params,
                                               const CheckAttributesThread::Options& options)
    : view_(view), params_(params), options_(options) {}

CheckAttributesFunctor::~CheckAttributesFunctor() {
    // The worker may still write the list and report: it goes before them.
    report_.Stop();
    worker_ = nullptr;
}

bool CheckAttributesFunctor::Run() {
    view_->OnStartChecking();
    if (worker_ || report_.IsRunning()) return false;
    if (!report_.Start(this, view_->CreateTimer(), kTickMs, [this](Result result) { Tell(result); })) return false;
    // The version object is made and read here, on the UI thread; the worker gets a copy
    // of its names.
    RefPtr<Game::IGameVersion> version = params_->GetGameVersion();
    AttributeWorkList work = AttributeWorkList::FromVersion(version.Get(), StrUtil::ToNarrow(params_->gameRoot).Std());
    // Another check's worker may still live: it is handed over already started, and
    // this check does not start.
    RefPtr<CheckAttributesThread> worker =
        CheckAttributesThread::GetOrCreate(std::move(work), this, &failedFolders_, options_);
    if (!worker || !worker->Start()) {
        report_.Stop();
        return false;
    }
    worker_ = std::move(worker);
    return true;
}

void CheckAttributesFunctor::SetSuccess() {
    report_.Write([](Result& result) { result = Result::Success; }, WorkerNews::Now);
}

void CheckAttributesFunctor::SetFailed(Rip*) {
    report_.Write([](Result& result) { result = Result::Failure; }, WorkerNews::Now);
}

void CheckAttributesFunctor::Tell(Result result) {
    if (result == Result::None) return;
    report_.Stop();
    if (result == Result::Success) {
        view_->OnSuccessChecking();
    } else {
        view_->OnFailedChecking(failedFolders_);
    }
}
