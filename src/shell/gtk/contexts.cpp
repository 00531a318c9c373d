#include "shell/gtk/contexts.hpp"

#include "shell/gtk/web_window.hpp"
#include "shell/research_store.hpp"

#include <sys/statvfs.h>

namespace vesk_core::shell {
namespace {

Contexts* current = nullptr;

void refuse_download(WebKitWebContext*, WebKitDownload* download, void*) {
    if (!WebWindow::may_download(download))
        webkit_download_cancel(download);
}

// What the sites of a store may keep, apart from their cookies: WebKit takes it as shares of the disk. It
// leaves IndexedDB's Blobs out, which the research store measures itself (research_store.hpp).
std::pair<double, double> storage_ratios(const fs::path& storage) {
    struct statvfs disk {};
    if (statvfs(storage.c_str(), &disk) != 0 || disk.f_blocks == 0)
        return {0, 0};
    double capacity = double(disk.f_blocks) * double(disk.f_frsize);
    return {std::min(1.0, double(research_store::most_by_a_site) / capacity),
            std::min(1.0, double(research_store::most_in_all) / capacity)};
}

Object<WebKitWebContext> create_context(const fs::path& storage) {
    // The cookies are the user's sign-ins. A folder that cannot be made only means that nothing is kept.
    ignore(create_folder(storage));
    make_private(storage);

    // A disk that cannot be measured keeps nothing of the sites but their cookies.
    auto [by_a_site, in_all] = storage_ratios(storage);
    Object<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", storage.c_str(), "base-cache-directory", (storage / "cache").c_str(),
        "origin-storage-ratio", by_a_site, "total-storage-ratio", in_all, nullptr));
    Object<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data.get()));
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context.get()),
                                                 (storage / research_store::cookie_file).c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    connect(context.get(), "download-started", refuse_download);
    return context;
}

} // namespace

Contexts::Contexts(const Application& application) : application_(create_context(application.storage)) {
    // No run is going yet, so whatever research sites left beside their cookies is from one that was killed.
    research_store::open(application.research_storage);
    research_ = create_context(application.research_storage);
    current = this;
}

Contexts::~Contexts() {
    current = nullptr;
}

WebKitWebContext* context_of(Store store) {
    if (!current)
        return nullptr;
    return store == Store::research ? current->research_.get() : current->application_.get();
}

} // namespace vesk_core::shell
