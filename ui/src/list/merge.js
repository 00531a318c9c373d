// Merging what several sources report into one item per home.
//
// An item is {key, listing, offers, is_new, first_seen}. Its listing is the first report with the gaps
// filled from later ones; its offers, one per source, are ordered lowest price first.

const isEmpty = (value) => value == null || value === "";

export const copyListing = (listing) => ({ ...listing, details: { ...listing.details } });

export const compare = (one, other) => (one < other ? -1 : Number(one > other));

// An `enriched` listing comes from a fetch of its details: its details and its photo win.
export function mergeListingData(target, incoming, { enriched = false } = {}) {
  const { details, details_available, ...fields } = incoming;
  const kept = enriched ? [] : Object.entries(target.details).filter(([, value]) => value != null);
  target.details = { ...target.details, ...details, ...Object.fromEntries(kept) };
  target.details_available = Boolean(target.details_available || details_available);
  for (const [name, value] of Object.entries(fields)) if (isEmpty(target[name])) target[name] = value;
  if (enriched && !isEmpty(fields.photo_url)) target.photo_url = fields.photo_url;
}

export function sortOffers(item) {
  item.offers.sort((one, other) => compare(one.price ?? Infinity, other.price ?? Infinity));
}

export function makeOffer(sourceId, sourceName, { listing, prev_price = null, prev_status = null }) {
  const { price = null, url = null } = listing;
  return { sourceId, sourceName, price, prev_price, prev_status, url, listing: copyListing(listing) };
}

export function merge(bucket, { source_id, source_name, rows }) {
  for (const row of rows) {
    const { key, listing, first_seen } = row;
    const known = bucket.items.get(key);
    if (known) mergeListingData(known.listing, listing);
    const item = known ?? { key, listing: copyListing(listing), offers: [], is_new: false, first_seen };
    item.offers = item.offers.filter((offer) => offer.sourceId !== source_id);
    item.offers.push(makeOffer(source_id, source_name, row));
    sortOffers(item);
    item.is_new ||= row.is_new;
    item.first_seen = Math.min(item.first_seen, first_seen);
    bucket.items.set(key, item);
  }
}

export const priceOf = (item) => item.offers[0]?.price ?? null;

export function pricePerSqft(item) {
  const price = priceOf(item);
  return price && item.listing.sqft ? Math.round(price / item.listing.sqft) : null;
}
