// The fixed words that several views share.

export const PROPERTY_TYPES = ["house", "condo", "townhouse", "multi_family", "manufactured", "land"];

export const STAGES = {
  buying: ["watching", "contacted", "toured", "offer", "passed"],
  selling: ["prepping", "listed", "under_contract", "sold"],
};

// Most severe first.
export const SEVERITIES = ["high", "medium", "low", "info"];

export const RUN_KINDS = new Map([
  ["research", "Research"],
  ["follow_up", "Follow-up"],
  ["question", "Question"],
  ["reply", "Reply"],
]);

export const RUN_OUTCOMES = new Map([
  ["stopped", "stopped"],
  ["failed", "failed"],
  ["interrupted", "interrupted (the app closed)"],
]);

export const FINDING_TOPICS = new Map([
  ["records", "Records"],
  ["permits", "Permits"],
  ["condition", "Condition"],
  ["utilities", "Septic & utilities"],
  ["zoning", "Zoning"],
  ["hazards", "Hazards"],
  ["hoa", "HOA"],
  ["other", "Other"],
]);
