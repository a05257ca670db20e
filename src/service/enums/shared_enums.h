#pragma once

// Every closed vocabulary of the service layer at once. Each lives beside its owner; include the
// one you use. Enums owned higher up (the appearance choice and dialog types in design, the splash
// steps in shell, the file and permission states in library, the server state in viewer) are not
// here.

#include "service/enums/enum_names.h"
#include "service/enums/gnb_tab.h"
#include "service/http/network_state.h"
#include "service/http/server_error_code.h"
#include "service/models/book/book_download_state.h"
#include "service/models/book/book_read_message.h"
#include "service/models/book/file_type_code.h"
#include "service/models/book/shelf_book_filters.h"
#include "service/models/episode/episode_open_status.h"
#include "service/models/member/os_type.h"
#include "service/models/server/web_message_type.h"
#include "service/models/viewer/tts_speaker.h"
#include "service/models/viewer/viewer_log_types.h"
