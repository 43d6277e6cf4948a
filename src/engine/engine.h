#pragma once

// Everything needed to define, generate and print a report.
#include "engine/band.h"
#include "engine/displayformat.h"
#include "engine/errors.h"
#include "engine/generator.h"
#include "engine/memorypipeline.h"
#include "engine/page.h"
#include "engine/pagecache.h"
#include "engine/pagepainter.h"
#include "engine/pdfdevice.h"
#include "engine/printerdevice.h"
#include "engine/region.h"
#include "engine/report.h"
#include "engine/shapes.h"
#include "engine/subreport.h"
#include "engine/textelement.h"
#include "engine/viewer.h"
