/*
 * Lays out the stored records as plain structs, so that setting a member in memory changes the
 * very bytes that go to the project file. Texts, Guid and numbers lie inside the struct itself,
 * and the gaps that alignment would leave are named members. GetBool and SetBool translate between
 * program Booleans and stored bytes. The checks at the end tie each struct to its stored offsets,
 * including the widths that come from Str, Text2048 and Guid, so a change to those types stops the
 * build here too. An intended layout change must alter struct, offset comments and checks
 * together.
 */
#pragma once
// Stored record layouts of the fourteen record kinds.
//
// Every record is a fixed-size little-endian byte buffer that is written to the
// project data file byte for byte, so every offset, width and gap below is part of
// the stored format. Each struct is standard-layout with explicit gap members; all
// Int32 and Double fields sit at naturally aligned offsets, so no packing is needed.
// The offsets and sizes are checked at compile time at the end of this file.
//
// Encodings:
//   Guid      16 bytes, Windows layout          Int32   4 bytes
//   Double    8 bytes IEEE 754                   Bool    1 byte, non-zero = True, written 0/1
//   Str<n>    length byte + n bytes of GBK       Text2048 zero-terminated GBK, 2048 bytes
// Null markers: Int32 0x80000000 (NullInt), Double -2147483648.0 (NullDouble).
//
// Every record begins with UID (Guid, offset 0) and FlagLock (Int32, offset 16).
// Field keys, exchange names and new-record defaults are in fielddefs.h, which is the
// one table per kind that the rest of the program reads.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "data/base/textfield.h"
#include "exchange_interfaces/guid.h"

namespace tovk {

// Nothing here swaps bytes: an Int32 of 1 has to lie in memory as 01 00 00 00, just as it is
// stored. A big-endian build would write every number reversed, so it is stopped at compile time.
static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

using Bool8 = uint8_t;  // stored Boolean: any non-zero byte is True

// Bill item (tables JZGC, JDGC, JSGC, CSXM), 5504 bytes, layout version 0.
// Offset 4536 is named Machine (exchange column "Machine") but shown as 材料费;
// 4544 is Material, shown as 机械费.
struct TFBFXRecord {
    Guid UID;                    //    0
    int32_t FlagLock;            //   16
    // Str<30> takes 31 bytes with its length byte, so Code starts at 20 + 31 = 51. Texts need no
    // alignment and follow one another without gaps until a number comes.
    Str<30> OrdCode;             //   20
    Str<30> Code;                //   51
    Str<20> Type;                //   82
    // Text2048 has no length byte. Its 2048 bytes include the closing zero, so at most 2047 bytes
    // of text fit, and Attr follows at 103 + 2048 = 2151.
    Text2048 Name;               //  103
    Text2048 Attr;               // 2151
    Str<20> Unit;                // 4199
    Str<255> Fomulas;            // 4220
    // Fomulas ends at 4220 + 256 = 4476, and the next multiple of 8 is 4480. As a named member the
    // gap is copied along with the record, while the content of unnamed padding would be
    // unspecified and could reach the file.
    uint8_t gap4476[4];          // 4476
    // The seventeen doubles from here to RatePrivilege fill 136 bytes, 4480 to 4616. They all have
    // the same width, so swapping two of them leaves the record size unchanged; only the offset
    // checks by name notice it.
    double Ratio;                // 4480
    double Quantity;             // 4488
    double Rate;                 // 4496
    double Total;                // 4504
    double EquipmentRate;        // 4512
    double EquipmentTotal;       // 4520
    double Labor;                // 4528
    double Machine;              // 4536
    double Material;             // 4544
    double Other;                // 4552
    double Measures;             // 4560
    double Overhead;             // 4568
    double Fees;                 // 4576
    double Profit;               // 4584
    double Materialreserve;      // 4592
    double Taxes;                // 4600
    double RatePrivilege;        // 4608
    Str<255> Remark;             // 4616
    Str<100> Variable;           // 4872
    // One byte needs no alignment, so an odd offset is fine. The type is a byte and not bool
    // because a stored value may be something other than 0 or 1, and reading such a byte as a bool
    // is undefined behaviour.
    Bool8 Mainflag;              // 4973
    Str<255> RateGroup;          // 4974
    // RateGroup ends at 4974 + 256 = 5230. The Int32 that follows needs only a multiple of 4, so
    // two bytes are enough.
    uint8_t gap5230[2];          // 5230
    int32_t DEID;                // 5232
    int32_t RateClass;           // 5236
    Str<255> TechnicalTerm;      // 5240
    // TechnicalTerm ends at 5240 + 256 = 5496, which is 687 * 8, so no gap is needed before this
    // double. The record then ends at 5504, again a multiple of 8, and has no padding at its end.
    double LaborReserve;         // 5496
};

// Norm fee of a bill item (sub-table ZMQF), 864 bytes, layout version 0.
struct TDEQFRecord {
    Guid UID;                    //   0
    int32_t FlagLock;            //  16
    Str<30> OrdCode;             //  20
    Str<255> Name;               //  51
    Str<20> Unit;                // 307
    // Unit ends at 307 + 21 = 328, which is 41 * 8, so the double can follow directly. Any other
    // width for Unit or Name would call for a gap here.
    double Rate;                 // 328
    double Total;                // 336
    Str<255> Remark;             // 344
    Str<255> Formula;            // 600
    int32_t FeeID;               // 856
    // FeeID ends at 860, but a struct with 8-byte aligned doubles has a size that is a multiple of
    // 8. Naming the four bytes also keeps the size at 864 where a platform aligns doubles in
    // structs to 4 and would otherwise stop at 860.
    uint8_t gap860[4];           // 860
};

// Norm resource of a bill item (sub-table DEHL), 704 bytes, layout version 0.
struct TDEHLRecord {
    Guid UID;                    //   0
    int32_t FlagLock;            //  16
    Str<30> OrdCode;             //  20
    Str<30> Code;                //  51
    Str<255> Name;               //  82
    Str<255> Spe;                // 338
    Str<20> Unit;                // 594
    // Unit ends at 594 + 21 = 615, one byte short of the multiple of 8 that Quantity needs.
    uint8_t gap615[1];           // 615
    double Quantity;             // 616
    double Price;                // 624
    double LimitedPrice;         // 632
    // Only 30 bytes here, against 255 for the Remark of TDEQFRecord: a remark of 40 GBK bytes fits
    // there but not in this record.
    Str<30> Remark;              // 640
    Str<30> ResourceType;        // 671
    // The two texts take 31 bytes each, 640 + 62 = 702, and two bytes round the record up to 704.
    uint8_t gap702[2];           // 702
};

// Basic information (JBXX), 1120 bytes, layout version 0.
struct TJBXXRecord {
    Guid UID;                    //    0
    int32_t FlagLock;            //   16
    Str<30> OrdCode;             //   20
    Str<255> Name;               //   51
    Str<20> Unit;                //  307
    Str<255> Content;            //  328
    Str<255> Remark;             //  584
    Str<255> Variable;           //  840
    Str<20> Required;            // 1096
    // With no double in the record, the end is rounded up for the 4-byte alignment of FlagLock:
    // 1096 + 21 = 1117 becomes 1120.
    uint8_t gap1117[3];          // 1117
};

// Fee settings (FLSZ), 664 bytes, layout version 0; not exchanged.
struct TFeeCalRecord {
    Guid UID;                    //   0
    int32_t FlagLock;            //  16
    Str<30> OrdCode;             //  20
    Str<255> Name;               //  51
    // Name ends at 307 and the doubles begin at 312. Without the named gap, a platform that aligns
    // doubles in structs to 4 would put MeasuresUpper at 308.
    uint8_t gap307[5];           // 307
    double MeasuresUpper;        // 312
    double MeasuresLower;        // 320
    double Overhead;             // 328
    double Fees;                 // 336
    double Profit;               // 344
    double Taxes;                // 352
    double RatePrivilege;        // 360
    // The seven doubles end at 368. This Int32 moves the text after it to 372, which is no
    // multiple of 8 but suits a text.
    int32_t RateID;              // 368
    Str<255> Remark;             // 372
    Str<30> Variable;            // 628
    // Variable ends at 628 + 31 = 659, and five bytes bring the record to 664, which is 83 * 8.
    uint8_t gap659[5];           // 659
};

// Summary-like items (GCHZ, QTXM, LXXM), 1152 bytes, layout version 1.
// Quantity is text here. Version 0 (1144 bytes) lacked Level.
struct TOOUnitRecord {
    Guid UID;                    //    0
    int32_t FlagLock;            //   16
    Str<30> OrdCode;             //   20
    Str<255> Name;               //   51
    Str<20> Unit;                //  307
    double Total;                //  328
    Str<255> Remark;             //  336
    Str<30> Variable;            //  592
    // Being a text, it cannot carry the NullDouble marker that the Quantity of other records can
    // hold.
    Str<255> Quantity;           //  623
    uint8_t gap879[1];           //  879
    double Price;                //  880
    Str<255> Spe;                //  888
    // Level starts at 1144, exactly where the 1144 bytes of a version 0 record end, so such a
    // record supplies no bytes for Level or for the gap after it.
    int32_t Level;               // 1144
    // Level ends at 1148; four bytes round the size up to 1152 for the doubles.
    uint8_t gap1148[4];          // 1148
};

// Resources (ZYCL, CJHZ, JGCL, JGJX), 1024 bytes, layout version 2.
// Version 1 had no ResourceMark (1018 was padding); version 0 (1016 bytes) ended
// after EvaluationItem.
struct TRCJUnitRecord {
    Guid UID;                    //    0
    int32_t FlagLock;            //   16
    Str<30> OrdCode;             //   20
    Str<30> Code;                //   51
    Str<255> Name;               //   82
    Str<255> Spe;                //  338
    Str<20> Unit;                //  594
    uint8_t gap615[1];           //  615
    double Quantity;             //  616
    double Price;                //  624
    double LimitedPrice;         //  632
    double MaterialsBC;          //  640
    Str<30> TC;                  //  648
    Str<30> Remark;              //  679
    // TC and Remark take 31 bytes each from 648 on and end at 710, two bytes before the next
    // multiple of 8.
    uint8_t gap710[2];           //  710
    double SupplyPrice;          //  712
    double YSPrice;              //  720
    Str<255> SupplyCondition;    //  728
    Str<30> ResourceType;        //  984
    // This byte is the last of a version 0 record, 1015 + 1 = 1016. The flags after it have no
    // bytes there.
    Bool8 EvaluationItem;        // 1015
    Bool8 IsZBCL;                // 1016
    Bool8 IsPSCLORSB;            // 1017
    // This flag took over a padding byte, so it did not make the record longer. The size of 1024
    // therefore does not tell version 2 from version 1; the layout version has to, since what
    // version 1 holds at 1018 is not a stored flag.
    Bool8 ResourceMark;          // 1018
    // The four flags end at 1019, and five bytes complete 1024. A flag placed in this gap would
    // move no other field, but the gap's name, width and check would have to change with it.
    uint8_t gap1019[5];          // 1019
};

// Mix ratios (PHB), 560 bytes, layout version 0.
struct TPHBRecord {
    Guid UID;                    //   0
    int32_t FlagLock;            //  16
    Str<30> OrdCode;             //  20
    Str<30> Code;                //  51
    Str<30> ConcreteStrength;    //  82
    Str<30> CementStrength;      // 113
    Str<30> Grading;             // 144
    Str<30> WaterCementRatio;    // 175
    // The four strength and ratio texts take 4 * 31 = 124 bytes from 82 on and end at 206, so two
    // bytes are missing to 208.
    uint8_t gap206[2];           // 206
    double Cement;               // 208
    double Sand;                 // 216
    double Pebble;               // 224
    double Water;                // 232
    double Admixture;            // 240
    double Additive;             // 248
    double Price;                // 256
    double ConcreteBC;           // 264
    Str<255> Remark;             // 272
    Str<20> SpareText;           // 528
    // SpareText ends at 528 + 21 = 549; three bytes bring SpareValue to 552, and the record ends
    // at 560.
    uint8_t gap549[3];           // 549
    double SpareValue;           // 552
};

// Mix-ratio materials (PHBCL), 88 bytes, layout version 0; shown in no grid.
struct TPHBCLRecord {
    Guid UID;                    //  0
    int32_t FlagLock;            // 16
    // There is no OrdCode in this record, so Code sits at 20, where TPHBRecord has OrdCode. Code
    // that handles several kinds must not assume one offset for Code.
    Str<30> Code;                // 20
    Str<20> Unit;                // 51
    // Unit ends at 51 + 21 = 72, already a multiple of 8, so neither double needs a gap.
    double LimitedPrice;         // 72
    double MaterialsBC;          // 80
};

// Machine shifts (JXTB), 976 bytes, layout version 0.
struct TConstructRecord {
    Guid UID;                    //   0
    int32_t FlagLock;            //  16
    Str<30> OrdCode;             //  20
    Str<30> Code;                //  51
    Str<255> Name;               //  82
    Str<255> Spe;                // 338
    // Up to this point the offsets equal those of TDEHLRecord and TRCJUnitRecord, but those
    // records keep Unit at 594. The same bytes mean something else here.
    Str<20> SpareText;           // 594
    uint8_t gap615[1];           // 615
    // Twelve doubles run from here to MachineBC, 616 to 712. Remark then ends at 968, which is 121
    // * 8, so SpareValue follows without a gap.
    double FirstKindCost;        // 616
    double Labour;               // 624
    double Gasoline;             // 632
    double Diesel;               // 640
    double Electricity;          // 648
    double Wind;                 // 656
    double Water;                // 664
    double Coal;                 // 672
    double Firewood;             // 680
    double SecondKindCost;       // 688
    double Total;                // 696
    double MachineBC;            // 704
    Str<255> Remark;             // 712
    double SpareValue;           // 968
};

// Machine-shift materials (JXTBCL), 80 bytes, layout version 0; shown in no grid.
struct TConstructCLRecord {
    Guid UID;                    //  0
    int32_t FlagLock;            // 16
    // The fields match TPHBCLRecord byte for byte up to LimitedPrice. That record goes on with
    // MaterialsBC and is 8 bytes longer, so the two kinds are not interchangeable.
    Str<30> Code;                // 20
    Str<20> Unit;                // 51
    double LimitedPrice;         // 72
};

// Wind, water and electricity prices (FDJ, SDJ, DDJ), 848 bytes, layout version 0.
struct TFSDRecord {
    Guid UID;                    //   0
    int32_t FlagLock;            //  16
    Str<30> Code;                //  20
    Str<255> Name;               //  51
    Str<20> Unit;                // 307
    Str<255> Fomulas;            // 328
    // The texts end at 328 + 256 = 584, which is 73 * 8, and Remark ends at 848, which is 106 * 8.
    // This is why the record has no gap at all.
    double Total;                // 584
    Str<255> Remark;             // 592
};

// Sand and gravel prices (SSL), 864 bytes, layout version 0.
struct TSSLRecord {
    Guid UID;                    //   0
    int32_t FlagLock;            //  16
    Str<30> Code;                //  20
    Str<255> Name;               //  51
    Str<20> Unit;                // 307
    Str<255> Fomulas;            // 328
    // The fields before this one lie as in TFSDRecord, but 584 holds the Price here and the Total
    // there; the Total of this record is at 600.
    double Price;                // 584
    double Ratio;                // 592
    double Total;                // 600
    Str<255> Remark;             // 608
};

// Sand and gravel processes (SSLGX), 576 bytes, layout version 0.
struct TSSLGXRecord {
    Guid UID;                    //   0
    int32_t FlagLock;            //  16
    Str<30> Code;                //  20
    Str<255> Name;               //  51
    // Without a Unit in between, Fomulas starts at 307 and not at 328 as in TFSDRecord and
    // TSSLRecord.
    Str<255> Fomulas;            // 307
    // Fomulas ends at 307 + 256 = 563, and five bytes lead to 568, which is 71 * 8.
    uint8_t gap563[5];           // 563
    double Price;                // 568
};

// Reads a stored Boolean; writes it as 0 or 1.
inline bool GetBool(Bool8 b) { return b != 0; }
// A stored 2 reads as true through GetBool and becomes 1 only when this function writes the field.
// Two flags that are both true can thus differ as bytes, so compare them through GetBool.
inline void SetBool(Bool8& b, bool v) { b = v ? 1 : 0; }

// The # operator puts the names into the message, so a wrong offset for Total in TFSDRecord is
// reported as "TFSDRecord.Total offset". The checks need complete types and therefore stand after
// the structs, and the macro is undefined after the last check so that it does not reach the files
// that include this one.
#define TOVK_AT(T, f, off) static_assert(offsetof(T, f) == (off), #T "." #f " offset")

// ---- compile-time layout checks: every field's offset and every record's size ----
static_assert(sizeof(TFBFXRecord) == 5504);
TOVK_AT(TFBFXRecord, UID, 0); TOVK_AT(TFBFXRecord, FlagLock, 16); TOVK_AT(TFBFXRecord, OrdCode, 20);
// If Type grew from Str<20> to Str<21>, Name would move from 103 to 104 and the build would stop
// at its check.
TOVK_AT(TFBFXRecord, Code, 51); TOVK_AT(TFBFXRecord, Type, 82); TOVK_AT(TFBFXRecord, Name, 103);
TOVK_AT(TFBFXRecord, Attr, 2151); TOVK_AT(TFBFXRecord, Unit, 4199); TOVK_AT(TFBFXRecord, Fomulas, 4220);
TOVK_AT(TFBFXRecord, gap4476, 4476); TOVK_AT(TFBFXRecord, Ratio, 4480); TOVK_AT(TFBFXRecord, Quantity, 4488);
TOVK_AT(TFBFXRecord, Rate, 4496); TOVK_AT(TFBFXRecord, Total, 4504); TOVK_AT(TFBFXRecord, EquipmentRate, 4512);
TOVK_AT(TFBFXRecord, EquipmentTotal, 4520); TOVK_AT(TFBFXRecord, Labor, 4528); TOVK_AT(TFBFXRecord, Machine, 4536);
TOVK_AT(TFBFXRecord, Material, 4544); TOVK_AT(TFBFXRecord, Other, 4552); TOVK_AT(TFBFXRecord, Measures, 4560);
TOVK_AT(TFBFXRecord, Overhead, 4568); TOVK_AT(TFBFXRecord, Fees, 4576); TOVK_AT(TFBFXRecord, Profit, 4584);
TOVK_AT(TFBFXRecord, Materialreserve, 4592); TOVK_AT(TFBFXRecord, Taxes, 4600);
TOVK_AT(TFBFXRecord, RatePrivilege, 4608); TOVK_AT(TFBFXRecord, Remark, 4616); TOVK_AT(TFBFXRecord, Variable, 4872);
TOVK_AT(TFBFXRecord, Mainflag, 4973); TOVK_AT(TFBFXRecord, RateGroup, 4974); TOVK_AT(TFBFXRecord, gap5230, 5230);
TOVK_AT(TFBFXRecord, DEID, 5232); TOVK_AT(TFBFXRecord, RateClass, 5236); TOVK_AT(TFBFXRecord, TechnicalTerm, 5240);
// An offset says nothing about what comes after the last field. A double added behind LaborReserve
// would pass every line of this group and be caught only by the size, 5512 in place of 5504.
TOVK_AT(TFBFXRecord, LaborReserve, 5496);

static_assert(sizeof(TDEQFRecord) == 864);
TOVK_AT(TDEQFRecord, UID, 0); TOVK_AT(TDEQFRecord, FlagLock, 16); TOVK_AT(TDEQFRecord, OrdCode, 20);
TOVK_AT(TDEQFRecord, Name, 51); TOVK_AT(TDEQFRecord, Unit, 307); TOVK_AT(TDEQFRecord, Rate, 328);
TOVK_AT(TDEQFRecord, Total, 336); TOVK_AT(TDEQFRecord, Remark, 344); TOVK_AT(TDEQFRecord, Formula, 600);
TOVK_AT(TDEQFRecord, FeeID, 856); TOVK_AT(TDEQFRecord, gap860, 860);

static_assert(sizeof(TDEHLRecord) == 704);
TOVK_AT(TDEHLRecord, UID, 0); TOVK_AT(TDEHLRecord, FlagLock, 16); TOVK_AT(TDEHLRecord, OrdCode, 20);
TOVK_AT(TDEHLRecord, Code, 51); TOVK_AT(TDEHLRecord, Name, 82); TOVK_AT(TDEHLRecord, Spe, 338);
// The check of a gap is needed too. If Unit shrank to Str<19>, the compiler would pad and Quantity
// would still land on 616; only gap615, then at 614, would show the change.
TOVK_AT(TDEHLRecord, Unit, 594); TOVK_AT(TDEHLRecord, gap615, 615); TOVK_AT(TDEHLRecord, Quantity, 616);
TOVK_AT(TDEHLRecord, Price, 624); TOVK_AT(TDEHLRecord, LimitedPrice, 632); TOVK_AT(TDEHLRecord, Remark, 640);
TOVK_AT(TDEHLRecord, ResourceType, 671); TOVK_AT(TDEHLRecord, gap702, 702);

static_assert(sizeof(TJBXXRecord) == 1120);
TOVK_AT(TJBXXRecord, UID, 0); TOVK_AT(TJBXXRecord, FlagLock, 16); TOVK_AT(TJBXXRecord, OrdCode, 20);
TOVK_AT(TJBXXRecord, Name, 51); TOVK_AT(TJBXXRecord, Unit, 307); TOVK_AT(TJBXXRecord, Content, 328);
TOVK_AT(TJBXXRecord, Remark, 584); TOVK_AT(TJBXXRecord, Variable, 840); TOVK_AT(TJBXXRecord, Required, 1096);
TOVK_AT(TJBXXRecord, gap1117, 1117);

static_assert(sizeof(TFeeCalRecord) == 664);
TOVK_AT(TFeeCalRecord, UID, 0); TOVK_AT(TFeeCalRecord, FlagLock, 16); TOVK_AT(TFeeCalRecord, OrdCode, 20);
TOVK_AT(TFeeCalRecord, Name, 51); TOVK_AT(TFeeCalRecord, gap307, 307); TOVK_AT(TFeeCalRecord, MeasuresUpper, 312);
TOVK_AT(TFeeCalRecord, MeasuresLower, 320); TOVK_AT(TFeeCalRecord, Overhead, 328); TOVK_AT(TFeeCalRecord, Fees, 336);
TOVK_AT(TFeeCalRecord, Profit, 344); TOVK_AT(TFeeCalRecord, Taxes, 352); TOVK_AT(TFeeCalRecord, RatePrivilege, 360);
TOVK_AT(TFeeCalRecord, RateID, 368); TOVK_AT(TFeeCalRecord, Remark, 372); TOVK_AT(TFeeCalRecord, Variable, 628);
TOVK_AT(TFeeCalRecord, gap659, 659);

// This is the size of version 1. The 1144 bytes of version 0 are not checked here.
static_assert(sizeof(TOOUnitRecord) == 1152);
TOVK_AT(TOOUnitRecord, UID, 0); TOVK_AT(TOOUnitRecord, FlagLock, 16); TOVK_AT(TOOUnitRecord, OrdCode, 20);
TOVK_AT(TOOUnitRecord, Name, 51); TOVK_AT(TOOUnitRecord, Unit, 307); TOVK_AT(TOOUnitRecord, Total, 328);
TOVK_AT(TOOUnitRecord, Remark, 336); TOVK_AT(TOOUnitRecord, Variable, 592); TOVK_AT(TOOUnitRecord, Quantity, 623);
TOVK_AT(TOOUnitRecord, gap879, 879); TOVK_AT(TOOUnitRecord, Price, 880); TOVK_AT(TOOUnitRecord, Spe, 888);
TOVK_AT(TOOUnitRecord, Level, 1144); TOVK_AT(TOOUnitRecord, gap1148, 1148);

static_assert(sizeof(TRCJUnitRecord) == 1024);
TOVK_AT(TRCJUnitRecord, UID, 0); TOVK_AT(TRCJUnitRecord, FlagLock, 16); TOVK_AT(TRCJUnitRecord, OrdCode, 20);
TOVK_AT(TRCJUnitRecord, Code, 51); TOVK_AT(TRCJUnitRecord, Name, 82); TOVK_AT(TRCJUnitRecord, Spe, 338);
TOVK_AT(TRCJUnitRecord, Unit, 594); TOVK_AT(TRCJUnitRecord, gap615, 615); TOVK_AT(TRCJUnitRecord, Quantity, 616);
TOVK_AT(TRCJUnitRecord, Price, 624); TOVK_AT(TRCJUnitRecord, LimitedPrice, 632);
TOVK_AT(TRCJUnitRecord, MaterialsBC, 640); TOVK_AT(TRCJUnitRecord, TC, 648); TOVK_AT(TRCJUnitRecord, Remark, 679);
TOVK_AT(TRCJUnitRecord, gap710, 710); TOVK_AT(TRCJUnitRecord, SupplyPrice, 712); TOVK_AT(TRCJUnitRecord, YSPrice, 720);
TOVK_AT(TRCJUnitRecord, SupplyCondition, 728); TOVK_AT(TRCJUnitRecord, ResourceType, 984);
// The four flags are one byte each, so exchanging two of them would alter neither the size nor any
// other offset. These lines hold their order.
TOVK_AT(TRCJUnitRecord, EvaluationItem, 1015); TOVK_AT(TRCJUnitRecord, IsZBCL, 1016);
TOVK_AT(TRCJUnitRecord, IsPSCLORSB, 1017); TOVK_AT(TRCJUnitRecord, ResourceMark, 1018);
TOVK_AT(TRCJUnitRecord, gap1019, 1019);

static_assert(sizeof(TPHBRecord) == 560);
TOVK_AT(TPHBRecord, UID, 0); TOVK_AT(TPHBRecord, FlagLock, 16); TOVK_AT(TPHBRecord, OrdCode, 20);
TOVK_AT(TPHBRecord, Code, 51); TOVK_AT(TPHBRecord, ConcreteStrength, 82); TOVK_AT(TPHBRecord, CementStrength, 113);
TOVK_AT(TPHBRecord, Grading, 144); TOVK_AT(TPHBRecord, WaterCementRatio, 175); TOVK_AT(TPHBRecord, gap206, 206);
TOVK_AT(TPHBRecord, Cement, 208); TOVK_AT(TPHBRecord, Sand, 216); TOVK_AT(TPHBRecord, Pebble, 224);
TOVK_AT(TPHBRecord, Water, 232); TOVK_AT(TPHBRecord, Admixture, 240); TOVK_AT(TPHBRecord, Additive, 248);
TOVK_AT(TPHBRecord, Price, 256); TOVK_AT(TPHBRecord, ConcreteBC, 264); TOVK_AT(TPHBRecord, Remark, 272);
TOVK_AT(TPHBRecord, SpareText, 528); TOVK_AT(TPHBRecord, gap549, 549); TOVK_AT(TPHBRecord, SpareValue, 552);

static_assert(sizeof(TPHBCLRecord) == 88);
TOVK_AT(TPHBCLRecord, UID, 0); TOVK_AT(TPHBCLRecord, FlagLock, 16); TOVK_AT(TPHBCLRecord, Code, 20);
TOVK_AT(TPHBCLRecord, Unit, 51); TOVK_AT(TPHBCLRecord, LimitedPrice, 72); TOVK_AT(TPHBCLRecord, MaterialsBC, 80);

static_assert(sizeof(TConstructRecord) == 976);
TOVK_AT(TConstructRecord, UID, 0); TOVK_AT(TConstructRecord, FlagLock, 16); TOVK_AT(TConstructRecord, OrdCode, 20);
TOVK_AT(TConstructRecord, Code, 51); TOVK_AT(TConstructRecord, Name, 82); TOVK_AT(TConstructRecord, Spe, 338);
TOVK_AT(TConstructRecord, SpareText, 594); TOVK_AT(TConstructRecord, gap615, 615);
// The same holds for the twelve cost doubles, whose order only these offsets fix.
TOVK_AT(TConstructRecord, FirstKindCost, 616); TOVK_AT(TConstructRecord, Labour, 624);
TOVK_AT(TConstructRecord, Gasoline, 632); TOVK_AT(TConstructRecord, Diesel, 640);
TOVK_AT(TConstructRecord, Electricity, 648); TOVK_AT(TConstructRecord, Wind, 656); TOVK_AT(TConstructRecord, Water, 664);
TOVK_AT(TConstructRecord, Coal, 672); TOVK_AT(TConstructRecord, Firewood, 680);
TOVK_AT(TConstructRecord, SecondKindCost, 688); TOVK_AT(TConstructRecord, Total, 696);
TOVK_AT(TConstructRecord, MachineBC, 704); TOVK_AT(TConstructRecord, Remark, 712);
TOVK_AT(TConstructRecord, SpareValue, 968);

static_assert(sizeof(TConstructCLRecord) == 80);
TOVK_AT(TConstructCLRecord, UID, 0); TOVK_AT(TConstructCLRecord, FlagLock, 16); TOVK_AT(TConstructCLRecord, Code, 20);
TOVK_AT(TConstructCLRecord, Unit, 51); TOVK_AT(TConstructCLRecord, LimitedPrice, 72);

static_assert(sizeof(TFSDRecord) == 848);
TOVK_AT(TFSDRecord, UID, 0); TOVK_AT(TFSDRecord, FlagLock, 16); TOVK_AT(TFSDRecord, Code, 20);
TOVK_AT(TFSDRecord, Name, 51); TOVK_AT(TFSDRecord, Unit, 307); TOVK_AT(TFSDRecord, Fomulas, 328);
TOVK_AT(TFSDRecord, Total, 584); TOVK_AT(TFSDRecord, Remark, 592);

static_assert(sizeof(TSSLRecord) == 864);
TOVK_AT(TSSLRecord, UID, 0); TOVK_AT(TSSLRecord, FlagLock, 16); TOVK_AT(TSSLRecord, Code, 20);
TOVK_AT(TSSLRecord, Name, 51); TOVK_AT(TSSLRecord, Unit, 307); TOVK_AT(TSSLRecord, Fomulas, 328);
TOVK_AT(TSSLRecord, Price, 584); TOVK_AT(TSSLRecord, Ratio, 592); TOVK_AT(TSSLRecord, Total, 600);
TOVK_AT(TSSLRecord, Remark, 608);

// A new field in this or any other record needs its own line in the group, as nothing reports a
// field that has no check.
static_assert(sizeof(TSSLGXRecord) == 576);
TOVK_AT(TSSLGXRecord, UID, 0); TOVK_AT(TSSLGXRecord, FlagLock, 16); TOVK_AT(TSSLGXRecord, Code, 20);
TOVK_AT(TSSLGXRecord, Name, 51); TOVK_AT(TSSLGXRecord, Fomulas, 307); TOVK_AT(TSSLGXRecord, gap563, 563);
TOVK_AT(TSSLGXRecord, Price, 568);

#undef TOVK_AT

}  // namespace tovk
