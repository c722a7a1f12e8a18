/*
 * Sends the fast check's verdict to the page as one of two messages.
 */
#include "workflow/checks/FastCheckView.h"

void FastCheckView::OnSuccess() { Send(u"FastCheck.OnSuccess"); }

void FastCheckView::OnFail() { Send(u"FastCheck.OnFail"); }
