// Stand-ins for the history calls' types until the contract declares them.
export interface HistoryRow {
  index: number;
  filename: string;
  from: string;
  to: string;
  new_name?: string;
}
export interface HistoryRows {
  kind: 'moves' | 'deletions';
  total: number;
  rows: HistoryRow[];
}
export interface HistoryMatch {
  batch: number;
  count: number;
}
