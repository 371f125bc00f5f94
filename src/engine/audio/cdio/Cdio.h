#pragma once
// Move-only owners of libcdio and libcdio-paranoia handles.

#include <cdio/cdio.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <memory>

namespace zv::audio::cdio {

struct CdioDestroy {
    void operator()(CdIo_t* cdio) const noexcept { cdio_destroy(cdio); }
};
/// An open drive or disc image.
using Cdio = std::unique_ptr<CdIo_t, CdioDestroy>;

struct CddaClose {
    // The CdIo_t under the drive belongs to its own Cdio owner.
    void operator()(cdrom_drive_t* drive) const noexcept { cdio_cddap_close_no_free_cdio(drive); }
};
/// The paranoia layer's view of an open drive.
using CddaDrive = std::unique_ptr<cdrom_drive_t, CddaClose>;

struct ParanoiaFree {
    void operator()(cdrom_paranoia_t* paranoia) const noexcept { cdio_paranoia_free(paranoia); }
};
using Paranoia = std::unique_ptr<cdrom_paranoia_t, ParanoiaFree>;

/// Opens a device path or a .cue/.bin/.toc/.nrg image with the driver libcdio picks; nullptr
/// when it cannot be opened. libcdio's own log lines are kept quiet.
Cdio Open(const char* path);

} // namespace zv::audio::cdio
