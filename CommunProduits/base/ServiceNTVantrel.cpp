// TSingletonServiceNTVantrel is defined in ServiceVantrel.cpp.
