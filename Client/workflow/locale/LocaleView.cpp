/*
 * Hands the page its language and, when there is one, the game site's address; nothing once the
 * window is gone.
 */
#include "workflow/locale/LocaleView.h"

void LocaleView::OnLoad(const WideString& locale, const WideString& mainSite) {
    if (!window_) return;
    window_->OnPageLanguage();
    if (!mainSite.IsEmpty()) Send(u"Locale.SetMainSite", mainSite);
    Send(u"Locale.OnLoad", locale);
}
