#pragma once

#include "service/formencoding.h"
#include "service/formpost.h"

#include <QUrl>

// Posts a form whose body is made as it goes out (TFormBodyStream): a group
// send of millions of phones is never held whole, nor passed from thread to
// thread. The request runs on the calling thread, which it blocks until the
// answer is in: for the command line, which has nothing else to do meanwhile,
// never for a window. An answer that comes while the body is still going out
// (a service refusing a body over its size limit answers at the headers) ends
// the sending and is read as any other. The result reads as PostForm's, with
// the same time-outs, answer limit and failure numbers; redirects are not
// followed.
TPostResult PostFormStreamed(const QUrl& url, const TFormLines& lines, const TPostOptions& options);
