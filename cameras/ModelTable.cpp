// The factory's table: for each camera type code the model class, the id
// prefix, the firmware-date check and the marks. Adding a model class is
// one row naming build<Class> (and the class's header included here).
#include <iterator>

#include "cameras/ccd/GeometryModels.h"
#include "cameras/ccd/HELIOK17.h"
#include "cameras/ccd/TopDownCcdModels.h"
#include "cameras/ccd/ZRVABASEModels.h"
#include "cameras/ccd/ZRVK12Models.h"
#include "cameras/ccd/ZRVK15L.h"
#include "cameras/ccd/ZRVK15PROModels.h"
#include "cameras/ccd/ZRVK16S.h"
#include "cameras/ccd/ZRVK24Models.h"
#include "cameras/ccd/ZRVK27.h"
#include "cameras/ccd/ZRVK50.h"
#include "cameras/ccd/ZRVG1.h"
#include "cameras/ccd/VISK74H.h"
#include "cameras/ccd/ZRVK73PRO.h"
#include "cameras/ccd/ZRVK18.h"
#include "cameras/cooled/ZRVK23C.h"
#include "cameras/cooled/ZRVK36.h"
#include "cameras/cooled/ZRVK32PRO.h"
#include "cameras/cooled/ZRVK39.h"
#include "cameras/cooled/ZRVK65.h"
#include "cameras/cooled/ZRVK83.h"
#include "cameras/cooled/ZRVK35.h"
#include "cameras/cooled/ZRVK42C.h"
#include "cameras/cooled/ZRVK93.h"
#include "cameras/cooled/ZRVK93PRO.h"
#include "cameras/cooled/ZRVK42M.h"
#include "cameras/cooled/ZRVK48.h"
#include "cameras/cooled/ZRVK54C.h"
#include "cameras/cooled/ZRVK58.h"
#include "cameras/cooled/ZRVK58CTALO.h"
#include "cameras/cooled/ZRVK58MTALO.h"
#include "cameras/cooled/ZRVK82C.h"
#include "cameras/cooled/ZRVK88.h"
#include "cameras/cooled/ZRVK99M.h"
#include "cameras/usb2/PICOCAMK26BASE.h"
#include "cameras/usb2/VISK14E.h"
#include "cameras/usb2/ZRVG2.h"
#include "cameras/usb2/ZRVG2H.h"
#include "cameras/usb2/ZRVG2LBASE.h"
#include "cameras/usb2/ZRVG2P.h"
#include "cameras/usb2/ZRVG2R_C.h"
#include "cameras/usb3/ZRVG3COMMON.h"
#include "cameras/usb3/ZRVG3GK30M.h"
#include "cameras/usb3/ZRVG3K11C.h"
#include "cameras/usb3/ZRVG3K25C.h"
#include "cameras/usb3/ZRVG3K25COOLBASE.h"
#include "cameras/usb3/ZRVG3K28Models.h"
#include "cameras/usb3/ZRVG3K45BASE.h"
#include "cameras/usb3/ZRVG3K63C.h"
#include "cameras/usb3/ZRVG3K80COOLModels.h"
#include "cameras/usb3/ZRVG3K76BASE.h"
#include "cameras/usb3/ZRVG3K80Models.h"
#include "cameras/usb3/ZRVG3K96Models.h"
#include "cameras/usb3/ZRVG3K96COOLModels.h"
#include "cameras/usb3/ZRVG3K94Models.h"
#include "cameras/usb3/ZRVK44C.h"
#include "cameras/usb3/ZRVK29C.h"
#include "cameras/usb3/ZRVK67C.h"
#include "cameras/usb3/ZRVK97Models.h"
#include "sdk/ModelFactory.h"

namespace {

constexpr FirmwareDate A(uint8_t year, uint8_t month, uint8_t day) { return {FirmwareCheck::A, year, month, day}; }
constexpr FirmwareDate B(uint8_t year, uint8_t month, uint8_t day) { return {FirmwareCheck::B, year, month, day}; }
constexpr FirmwareDate NONE{};
constexpr uint8_t F = MARK_FX3;
constexpr uint8_t U0 = MARK_NO_USB;
constexpr int8_t X = ANY_COLOUR;

constexpr ModelRow TABLE[] = {
    // CCD and older models.
    {16, X, "ZRVK20", build<ZRVK20>, "ZRVK20-M-", NONE, 0},
    {60, X, "ZRVK50", build<ZRVK50>, "ZRVK50-M-", NONE, 0},
    {70, X, "ZRVK18", build<ZRVK18>, "ZRVK18-M-", NONE, 0},
    {220, X, "VISK73P", build<VISK73P>, "VISK73P-M-", NONE, 0},
    {221, X, "ZRVK73PRO", build<ZRVK73PRO>, "ZRVK73PRO-M-", NONE, 0},
    {361, X, "ZRVK27", build<ZRVK27>, "ZRVK27-M-", NONE, 0},
    {400, X, "ZRVK15", build<ZRVK15>, "ZRVK15-C-", NONE, 0},
    {453, X, "ZRVK15PRO", build<ZRVK15PRO>, "ZRVK15PRO-C-", NONE, 0},
    {613, X, "ZRVK64", build<ZRVK64>, "ZRVK64-C-", NONE, 0},
    {890, X, "DXK40", build<DXK40>, "DXK40-M-", B(16, 7, 5), 0},
    {891, X, "ZRVK15L", build<ZRVK15L>, "ZRVK15L-C-", NONE, 0},
    {892, X, "ZRVK16S", build<ZRVK16S>, "ZRVK16S-M-", NONE, 0},
    {893, X, "ZRVK24", build<ZRVK24>, "ZRVK24-C-", NONE, 0},
    {894, X, "ZRVK77", build<ZRVK77>, "ZRVK77-M-", NONE, 0},
    {895, X, "ZRVK12", build<ZRVK12>, "ZRVK12-M-", NONE, 0},
    {896, X, "ZRVK21", build<ZRVK21>, "ZRVK21-M-", NONE, 0},
    {897, X, "ZRVK55", build<ZRVK55>, "ZRVK55-M-", NONE, 0},
    {898, X, "ZRVK13", build<ZRVK13>, "ZRVK13-M-", NONE, 0},
    {899, X, "ZRVK59", build<ZRVK59>, "ZRVK59-M-", NONE, 0},
    {900, X, "ZRVK71A", build<ZRVK71A>, "K71A-Series-M-", B(16, 9, 20), 0},
    {901, X, "ZRVK52A", build<ZRVK52A>, "K52A-M-", B(16, 9, 20), 0},
    {902, X, "ZRVK31", build<ZRVK31>, "ZRVK31-M-", NONE, 0},
    {903, X, "ZRVK91A", build<ZRVK91A>, "K91A-Series-M-", B(16, 9, 20), 0},
    {905, X, "ZRVK16T", build<ZRVK16T>, "ZRVK16T-M-", NONE, 0},
    {906, X, "ZRVK85A", build<ZRVK85A>, "K85-M-", NONE, 0},
    {907, X, "ZRVK19", build<ZRVK19>, "ZRVK19M-", B(16, 6, 2), 0},
    {908, X, "HELIOK17", build<HELIOK17>, "HELIOK17-M-", NONE, U0},
    {916, X, "ZRVK57A", build<ZRVK57A>, "K57A-M-", B(16, 9, 19), 0},
    {930, X, "ZRVK38A", build<ZRVK38A>, "K38-M-", NONE, 0},
    {1001, X, "VISK74H", build<VISK74H>, "VISK74H-M-", NONE, 0},
    {1006, X, "VISK14E", build<VISK14E>, "VISK14E-C-", NONE, 0},
    {2001, X, "ZRVG1", build<ZRVG1>, "ZRVG1-M-", NONE, 0},
    {9001, X, "HELIOK49G", build<HELIOK49G>, "HELIOK49G-M-", NONE, U0},
    {9004, X, "ZRVK84G", build<ZRVK84G>, "ZRVK84G-M-", NONE, U0},
    {9008, X, "ZRVK27G", build<ZRVK27G>, "ZRVK27G-M-", NONE, U0},
    {9009, X, "ZRVK47AD", build<ZRVK47AD>, "ZRVK47AD-M-", NONE, 0},
    {9010, X, "ZRVK91G", build<ZRVK91G>, "ZRVK91G-", NONE, U0},
    {9011, X, "ZRVK60GX", build<ZRVK60GX>, "ZRVK60GX-", NONE, U0},
    {9013, X, "ZRVK62GX", build<ZRVK62GX>, "ZRVK62GX-", NONE, U0},
    // USB 2 CMOS models.
    {3001, X, "ZRVG2", build<ZRVG2>, "ZRVG2-M-", NONE, 0},
    {3002, X, "ZRVG2L_M", build<ZRVG2L_M>, "ZRVG2L-M-", NONE, 0},
    {3003, X, "ZRVG2L_C", build<ZRVG2L_C>, "ZRVG2L-C-", NONE, 0},
    {3008, X, "ZRVG2H", build<ZRVG2H>, "ZRVG2H-", NONE, 0},
    {3009, X, "PICOCAMK26S_M", build<PICOCAMK26S_M>, "PICOCAMK26S-M-", B(17, 1, 3), 0},
    {3010, X, "PICOCAMK26S_C", build<PICOCAMK26S_C>, "PICOCAMK26S-C-", B(17, 1, 3), 0},
    {3011, X, "ZRVG2P_C", build<ZRVG2P_C>, "ZRVG2P-C-", NONE, 0},
    {3012, X, "ZRVG2R_C", build<ZRVG2R_C>, "ZRVG2R-C-", NONE, 0},
    {3013, X, "PICOCAMK26F_M", build<PICOCAMK26F_M>, "PICOCAMK26F-M-", B(17, 1, 3), 0},
    {3014, X, "ZRVG2P_M", build<ZRVG2P_M>, "ZRVG2P-M-", NONE, 0},
    {3015, X, "ZRVG2T_C", build<ZRVG2T_C>, "ZRVG2T-C-", NONE, 0},
    {3016, X, "AXISFINDER", build<AXISFINDER>, "AXISFINDER-", NONE, 0},
    // USB 3 models.
    {4001, X, "ZRVG3K28M", build<ZRVG3K28M>, "ZRVG3K28M-", A(16, 1, 28), F},
    {4002, X, "ZRVG3K28C", build<ZRVG3K28C>, "ZRVG3K28C-", A(16, 1, 28), F},
    {4004, X, "ZRVK28M", build<ZRVK28M>, "ZRVK28M-", A(18, 3, 30), F},
    {4005, X, "ZRVK28C", build<ZRVK28C>, "ZRVK28C-", A(18, 3, 30), F},
    {4007, X, "ZRVG3K80C", build<ZRVG3K80C>, "ZRVG3K80C-", A(15, 12, 29), F},
    {4008, X, "ZRVG3K80M", build<ZRVG3K80M>, "ZRVG3K80M-", A(15, 12, 29), F},
    {4010, X, "ZRVK80M", build<ZRVK80M>, "ZRVK80M-", A(18, 3, 30), F},
    {4011, X, "ZRVK80C", build<ZRVK80C>, "ZRVK80C-", A(18, 3, 30), F},
    {4013, X, "ZRVG3K11C", build<ZRVG3K11C>, "ZRVG3K11C-", A(16, 1, 10), F},
    {4019, X, "ZRVG3K25C", build<ZRVG3K25C>, "ZRVG3K25C-", A(15, 12, 23), F},
    {4023, X, "ZRVK25C", build<ZRVK25C>, "ZRVK25C-", A(18, 3, 30), F},
    {4025, X, "ZRVG3K96C", build<ZRVG3K96C>, "ZRVG3K96C-", A(16, 1, 27), F},
    {4026, X, "ZRVG3K96M", build<ZRVG3K96M>, "ZRVG3K96M-", A(16, 1, 27), F},
    {4028, X, "ZRVK96M", build<ZRVK96M>, "ZRVK96M-", A(18, 3, 30), F},
    {4029, X, "ZRVK96C", build<ZRVK96C>, "ZRVK96C-", A(18, 3, 30), F},
    {4031, X, "ZRVG3K63C", build<ZRVG3K63C>, "ZRVG3K63C-", NONE, F},
    {4036, X, "ZRVG3GK30M", build<ZRVG3GK30M>, "ZRVK32-", A(18, 3, 12), F},
    {4038, X, "ZRVK94M", build<ZRVK94M>, "ZRVK94M-", A(18, 3, 30), F},
    {4039, X, "ZRVK94C", build<ZRVK94C>, "ZRVK94C-", A(18, 3, 30), F},
    {4041, X, "ZRVK44C", build<ZRVK44C>, "ZRVK44C-", NONE, F},
    {4043, X, "ZRVK45C", build<ZRVK45C>, "ZRVK45C-", A(18, 3, 30), F},
    {4044, X, "ZRVK97", build<ZRVK97>, "ZRVK97M-", A(18, 3, 30), F},
    {4045, X, "ZRVK97C", build<ZRVK97C>, "ZRVK97C-", A(18, 3, 30), F},
    {4046, X, "ZRVG3COMMON", build<ZRVG3COMMON>, "ZRVDevelopDev-", NONE, F},
    {4048, X, "ZRVK67C", build<ZRVK67C>, "ZRVK67C-", A(19, 10, 3), F},
    {4049, X, "PICOCAMK50F", build<PICOCAMK50F>, "PICOCAMK50F-", NONE, F},
    {4051, X, "ZRVK29C", build<ZRVK29C>, "ZRVK29C-", A(18, 3, 30), F},
    {4053, X, "ZRVK76C", build<ZRVK76C>, "ZRVK76C-", A(18, 3, 30), F},
    {4054, X, "ZRVK65", build<ZRVK65>, "ZRVK65-", A(18, 3, 30), F},
    {4055, X, "ZRVK39", build<ZRVK39>, "ZRVK39-", NONE, F},
    {4056, X, "ZRVK93", build<ZRVK93>, "ZRVK93-", NONE, F},
    {4057, X, "ZRVK35", build<ZRVK35>, "ZRVK35-", NONE, F},
    {4058, X, "ZRVK32PRO", build<ZRVK32PRO>, "ZRVK32PRO-", NONE, F},
    {4059, X, "ZRVK83", build<ZRVK83>, "ZRVK83-", NONE, F},
    {4060, X, "ZRVK58", build<ZRVK58>, "ZRVK58-", NONE, F},
    {4062, X, "ZRVK42C", build<ZRVK42C>, "ZRVK42C-", A(19, 12, 3), F},
    {4063, X, "ZRVK42M", build<ZRVK42M>, "ZRVK42M-", A(19, 12, 3), F},
    {4064, X, "ZRVK36", build<ZRVK36>, "ZRVG3K36-", NONE, F},
    {4066, X, "ZRVK58MTALO", build<ZRVK58MTALO>, "ZRVK58M-", NONE, F},
    {4067, X, "ZRVK58CTALO", build<ZRVK58CTALO>, "ZRVK58C-", NONE, F},
    {4068, X, "ZRVK45C", build<ZRVK45C>, "ZRVK45PROC-", A(19, 10, 21), F},
    {4069, X, "ZRVK23C", build<ZRVK23C>, "ZRVK23C-", A(19, 11, 11), F},
    {4070, X, "ZRVK82C", build<ZRVK82C>, "ZRVK82C-", NONE, F},
    {4071, X, "ZRVK48", build<ZRVK48>, "ZRVK48-", NONE, F},
    {4072, X, "ZRVK88", build<ZRVK88>, "ZRVK88-", NONE, F},
    {4073, X, "ZRVK93PRO", build<ZRVK93PRO>, "ZRVK93PRO-", NONE, F},
    {4074, X, "ZRVK76C", build<ZRVK76C>, "ZRVK76PROC-", A(18, 3, 30), F},
    {4076, X, "ZRVG3K96C", build<ZRVG3K96C>, "ZRVG3K72C-", NONE, F},
    {4078, X, "ZRVK54C", build<ZRVK54C>, "ZRVK54C-", NONE, F},
    {4079, X, "ZRVK99M", build<ZRVK99M>, "ZRVK99M-", NONE, F},
    // PCIe models: vendor id << 16 | product id; two choose by the colour flag.
    {0x66184043, X, "ZRVK93PRO", build<ZRVK93PRO>, "ZRVK93PPCIE-", NONE, 0},
    {0x6618C414, 1, "ZRVK58CTALO", build<ZRVK58CTALO>, "ZRVK58CTALO-", NONE, 0},
    {0x6618C414, 0, "ZRVK58MTALO", build<ZRVK58MTALO>, "ZRVK58MTALO-", NONE, 0},
    {0x6618C603, 1, "ZRVK42C", build<ZRVK42C>, "ZRVK42CPCIE-", NONE, 0},
    {0x6618C603, 0, "ZRVK42M", build<ZRVK42M>, "ZRVK42MPCIE-", NONE, 0},
};

}  // namespace

const ModelRow* ModelTable(size_t* count) {
    if (count != nullptr) *count = std::size(TABLE);
    return TABLE;
}
