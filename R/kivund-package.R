# kivund's interpreted code reaches the native routines through the symbol
# objects that useDynLib() registers in the namespace: C_as_grouped_week_from_date,
# C_as_date_from_isoweek, C_as_date_from_epiweek and C_as_date_from_yearweek.
NULL
