/*
 * Fills the update check's addresses from macros the build must define.
 */
#include "plugin/UpdateEndpoints.h"

namespace korvid {

const UpdateEndpoints updateEndpoints{KORVID_PROBE_HOST, KORVID_PROBE_TRUST_FILE, KORVID_UPDATE_DOCUMENT_URL};

} // namespace korvid
